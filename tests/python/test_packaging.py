"""What a source build and an installed package promise: a clear configure
error without toml++, the metadata a package index shows, and one version."""

import hashlib
import importlib.metadata
import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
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
    # No placeholder addresses: real project URLs or none.
    assert all("example.invalid" not in url for url in project.get("urls", {}).values())
    assert tessan.__version__.count(".") == 2


def test_licence_and_notices_name_what_the_wheels_contain():
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    assert project["license"] == "MIT"
    assert (ROOT / "LICENSE").read_text().startswith("MIT License")
    files = [path for pattern in project["license-files"] for path in ROOT.glob(pattern)]
    assert {f.name for f in files} >= {"LICENSE", "THIRD_PARTY_NOTICES.md", "LLVM-libcxx.txt", "Zig.txt"}
    assert (ROOT / "third_party" / "tomlplusplus" / "LICENSE") in files
    assert (ROOT / "third_party" / "libyaml" / "LICENSE") in files
    notices = (ROOT / "THIRD_PARTY_NOTICES.md").read_text()
    for path in files:
        if path.name not in ("LICENSE", "THIRD_PARTY_NOTICES.md"):
            assert path.name in notices, path


@pytest.mark.parametrize("library", ["tomlplusplus", "libyaml"])
def test_vendored_sources_match_their_checksums(library):
    vendored = ROOT / "third_party" / library
    listed = {}
    for line in (vendored / "SHA256SUMS").read_text().splitlines():
        digest, name = line.split(maxsplit=1)
        listed[name.removeprefix("./")] = digest
    present = {str(p.relative_to(vendored)) for p in vendored.rglob("*") if p.is_file() and p.name != "SHA256SUMS"}
    assert set(listed) == present
    for name, digest in listed.items():
        assert hashlib.sha256((vendored / name).read_bytes()).hexdigest() == digest, name


def test_the_changelog_and_the_version_policy_are_written_down():
    assert "## Unreleased" in (ROOT / "CHANGELOG.md").read_text()
    readme = (ROOT / "README.md").read_text()
    assert "## Versions" in readme and "schema_version" in readme
    # The two set-up commands stay first.
    assert readme.split("```sh\n", 1)[1].startswith("scripts/run.sh")


def test_the_package_ships_its_type_information():
    package = pathlib.Path(tessan.__file__).parent
    assert (package / "py.typed").exists() and (package / "_tessan.pyi").exists()


def test_an_installed_package_reports_the_version_of_its_module():
    try:
        installed = importlib.metadata.version("tessan")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("tessan runs from a development build, not an installed package")
    assert installed == tessan.__version__


def build_sdist(out_dir):
    if importlib.util.find_spec("scikit_build_core") is None:
        pytest.skip("scikit-build-core is not installed")
    done = subprocess.run([sys.executable, "-c", "import sys; from scikit_build_core.build import build_sdist; "
                           "print(build_sdist(sys.argv[1]))", str(out_dir)],
                          cwd=ROOT, capture_output=True, text=True, check=True)
    return out_dir / done.stdout.strip().splitlines()[-1]


def test_the_sdist_holds_the_sources_and_leaves_tests_fuzz_inputs_and_oracles_behind(tmp_path):
    with tarfile.open(build_sdist(tmp_path)) as sdist:
        names = {name.split("/", 1)[1] for name in sdist.getnames() if "/" in name}
    assert {"CMakeLists.txt", "pyproject.toml", "LICENSE", "THIRD_PARTY_NOTICES.md", "src/module.cpp",
            "third_party/tomlplusplus/include/toml++/toml.h", "third_party/libyaml/src/parser.c",
            "third_party/libyaml/include/yaml.h", "python/tessan/schema.json"} <= names
    assert not any(name.startswith(("tests/", "fuzz/", "bench/", "tools/oracles/", "build/", ".venv/"))
                   for name in names)


@pytest.mark.slow
def test_the_sdist_builds_in_a_clean_environment_without_system_headers(tmp_path):
    sdist = build_sdist(tmp_path)
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
    python = venv / "bin" / "python"
    # /usr/include is out of CMake's search, so the build cannot lean on a
    # system copy of toml++.
    subprocess.run([str(python), "-m", "pip", "install", "-q", str(sdist),
                    "--config-settings=cmake.define.CMAKE_IGNORE_PATH=/usr/include"],
                   check=True, cwd=tmp_path, env={**os.environ, "CMAKE_BUILD_PARALLEL_LEVEL": "2"})
    done = subprocess.run([str(python), "-c", "import json, sys, tessan; "
                           "print(json.loads(tessan.scan(sys.argv[1]).to_json())['applications'][0]['entrypoint'])",
                           str(ROOT / "tests" / "python" / "fixtures" / "fastapi" / "docs_first_steps")],
                          cwd=tmp_path, capture_output=True, text=True, check=True)
    assert "main:app" in done.stdout


@pytest.mark.skipif(shutil.which("nm") is None, reason="nm (binutils) is not installed")
def test_the_module_exports_its_init_function_alone():
    module = pathlib.Path(tessan._tessan.__file__)
    done = subprocess.run(["nm", "-D", "--defined-only", str(module)], capture_output=True, text=True, check=True)
    exported = [line.split()[-1] for line in done.stdout.splitlines() if line.split()[-2] in "TDBRVWu"]
    assert exported == ["PyInit__tessan"]
    assert module.name.endswith(".abi3.so")


def test_retagging_a_wheel_rewrites_its_tag_and_the_record_of_its_wheel_file(tmp_path):
    import base64
    import zipfile
    from support.scripts import load_script

    retag = load_script(ROOT / "tools" / "retag_wheel.py", "retag_wheel")
    info = "tessan-1.0.0.dist-info"
    source = tmp_path / "tessan-1.0.0-cp311-abi3-linux_aarch64.whl"
    with zipfile.ZipFile(source, "w") as wheel:
        wheel.writestr("tessan/_tessan.abi3.so", b"\x7fELF")
        wheel.writestr(f"{info}/WHEEL", "Wheel-Version: 1.0\nTag: cp311-abi3-linux_aarch64\n")
        wheel.writestr(f"{info}/RECORD", f"tessan/_tessan.abi3.so,sha256=x,4\n{info}/WHEEL,sha256=old,44\n"
                                         f"{info}/RECORD,,\n")
    (tmp_path / "out").mkdir()
    target = retag.retag(source, "manylinux2014_aarch64", tmp_path / "out")
    assert target.name == "tessan-1.0.0-cp311-abi3-manylinux2014_aarch64.whl"
    with zipfile.ZipFile(target) as wheel:
        tag = wheel.read(f"{info}/WHEEL")
        record = wheel.read(f"{info}/RECORD").decode().splitlines()
        assert wheel.read("tessan/_tessan.abi3.so") == b"\x7fELF"
    assert tag.decode().splitlines()[1] == "Tag: cp311-abi3-manylinux2014_aarch64"
    digest = base64.urlsafe_b64encode(hashlib.sha256(tag).digest()).rstrip(b"=").decode()
    assert record[1] == f"{info}/WHEEL,sha256={digest},{len(tag)}"
    assert record[0] == "tessan/_tessan.abi3.so,sha256=x,4"
