#!/usr/bin/env bash
# Sets up what building and testing tessan needs on a fresh Debian machine:
# the system packages (installed with apt-get when missing, which needs root)
# and a local virtual environment in .venv holding the Python tools of
# requirements-dev.txt.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

python_has_headers() {
  python3 - <<'PY' 2>/dev/null
import os, sys, sysconfig
sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))
PY
}

missing=()
command -v python3 >/dev/null || missing+=(python3)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
[[ -f /usr/include/gtest/gtest.h ]] || missing+=(libgtest-dev)
# ccache only speeds rebuilds (scripts/test.sh builds the wheels from the
# same sources): installed when possible, never required.
[[ $(id -u) -eq 0 ]] && ! command -v ccache >/dev/null && missing+=(ccache)
if command -v python3 >/dev/null; then
  python_has_headers || missing+=(python3-dev)
  python3 -c 'import ensurepip, venv' 2>/dev/null || missing+=(python3-venv)
else
  missing+=(python3-dev python3-venv)
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "bootstrap: installing ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "bootstrap: missing system packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    exit 1
  fi
fi

if [[ ! -x .venv/bin/python ]]; then
  python3 -m venv .venv
fi
# Reinstall the Python tools only when their list changed.
if ! cmp -s requirements-dev.txt .venv/.requirements-dev.txt; then
  .venv/bin/python -m pip install -q --upgrade pip
  .venv/bin/python -m pip install -q -r requirements-dev.txt
  cp requirements-dev.txt .venv/.requirements-dev.txt
fi
