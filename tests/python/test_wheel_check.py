"""The symbol check of wheels that this machine cannot load: what it accepts
under each C library's tag, on small modules built here by gcc (glibc) and
musl-gcc (musl)."""

import io
import pathlib
import shutil
import subprocess
import zipfile

import pytest

from support.scripts import load_script

ROOT = pathlib.Path(__file__).resolve().parents[2]
check = load_script(ROOT / "tools" / "check_wheel.py", "check_wheel")

MODULE = """
#include <stdio.h>
#include <stdlib.h>
__attribute__((visibility("default"))) void *PyInit__tessan(void) {
    static char text[16];
    snprintf(text, sizeof text, "%d", 1);
    return NEWER ? reallocarray(NULL, 2, 8) : text;
}
"""

# compiler, extra flags, platform tag, the problem expected (None: accepted)
CASES = [
    ("gcc", [], "manylinux2014_x86_64", None),
    ("musl-gcc", [], "musllinux_1_2_x86_64", None),
    # A glibc module asks for glibc's symbol versions and its libc.so.6.
    ("gcc", [], "musllinux_1_2_x86_64", "asks for symbol versions, which musl has none of"),
    ("gcc", [], "musllinux_1_2_x86_64", "needs libraries outside its C library: ['libc.so.6']"),
    ("musl-gcc", [], "manylinux2014_x86_64", "needs libraries outside its C library: ['libc.so']"),
    # reallocarray came with glibc 2.26.
    ("gcc", ["-DNEWER=1"], "manylinux2014_x86_64", "needs glibc newer than 2.17: ['GLIBC_2.26']"),
    ("gcc", ["-Wl,--no-as-needed", "-lgcc_s"], "manylinux2014_x86_64", "links a C++ runtime: ['libgcc_s.so.1']"),
    ("gcc", [], "manylinux2014_aarch64", "does not match the tag manylinux2014_aarch64"),
]


def wheel_of(tmp_path, compiler, flags, tag):
    if shutil.which(compiler) is None:
        pytest.skip(f"{compiler} is not installed")
    source = tmp_path / "module.c"
    source.write_text(MODULE)
    module = tmp_path / "module.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-fvisibility=hidden", "-O1", "-DNEWER=0", *flags,
                    "-o", str(module), str(source)], check=True)
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as wheel:
        wheel.writestr("tessan/_tessan.abi3.so", module.read_bytes())
    return f"tessan-1.0.0-cp311-abi3-{tag}.whl", data.getvalue()


@pytest.mark.parametrize("compiler, flags, tag, expected", CASES)
def test_the_check_holds_a_module_to_its_tags_c_library(tmp_path, compiler, flags, tag, expected):
    problems = check.problems_of(*wheel_of(tmp_path, compiler, flags, tag))
    if expected is None:
        assert problems == []
    else:
        assert any(expected in problem for problem in problems), problems
