"""The command line: `python -m tessan scan [PATH]`."""

import json
import os
import subprocess
import sys

import pytest

import tessan


def run(*args, cwd=None):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [os.path.dirname(os.path.dirname(tessan.__file__)),
                                                      env.get("PYTHONPATH")]))
    return subprocess.run([sys.executable, "-m", "tessan", *args], capture_output=True, text=True, cwd=cwd,
                          env=env, check=False)


def test_scan_prints_the_json_document(tmp_path):
    done = run("scan", str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert done.stdout == tessan.scan(str(tmp_path)).to_json() + "\n"


def test_scan_defaults_to_the_current_directory(tmp_path):
    done = run("scan", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout)["root"] == "."


@pytest.mark.parametrize("args", [[], ["scna"], ["scan", "a", "b"], ["scan", "--max-depth"], ["analyze"]])
def test_bad_arguments_exit_2_with_one_line(args):
    done = run(*args)
    assert done.returncode == 2
    assert done.stdout == ""
    assert done.stderr.count("\n") == 1 and "usage: tessan scan [PATH]" in done.stderr
