"""What a source build and an installed package promise: a clear configure
error without toml++, the metadata a package index shows, and one version."""

import importlib.metadata
import pathlib
import shutil
import subprocess
import sys
import tomllib

import pytest

import tessan

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.mark.skipif(shutil.which("cmake") is None, reason="cmake is not installed")
def test_configure_without_tomlplusplus_names_the_package_and_the_variable(tmp_path):
    done = subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(tmp_path / "build"), f"-DPython_EXECUTABLE={sys.executable}",
         f"-DTOMLPLUSPLUS_INCLUDE_DIR={tmp_path / 'nowhere'}"],
        capture_output=True, text=True, check=False)
    assert done.returncode != 0
    assert "toml++ was not found" in done.stderr
    assert "apt-get install libtomlplusplus-dev" in done.stderr
    assert "-DTOMLPLUSPLUS_INCLUDE_DIR=" in done.stderr
    # Configure stopped before anything was compiled.
    assert not (tmp_path / "build" / "build.ninja").exists() and not (tmp_path / "build" / "Makefile").exists()


def test_metadata_is_complete_and_the_version_single_sourced():
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    assert "version" not in project and project["dynamic"] == ["version"]
    assert isinstance(project["license"], str)  # a licence expression, not a table
    classifiers = set(project["classifiers"])
    for version in ("3.11", "3.12", "3.13"):
        assert f"Programming Language :: Python :: {version}" in classifiers
    assert {"Programming Language :: C++", "Operating System :: POSIX :: Linux", "Typing :: Typed"} <= classifiers
    assert set(project["urls"]) >= {"Homepage", "Source", "Issues"}
    assert tessan.__version__.count(".") == 2


def test_the_package_ships_its_type_information():
    package = pathlib.Path(tessan.__file__).parent
    assert (package / "py.typed").exists() and (package / "_tessan.pyi").exists()


def test_an_installed_package_reports_the_version_of_its_module():
    try:
        installed = importlib.metadata.version("tessan")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("tessan runs from a development build, not an installed package")
    assert installed == tessan.__version__
