# Sourced by the wheel scripts: pyenv_python VERSION prints the path of the
# newest pyenv-installed CPython VERSION.x interpreter, or fails.
pyenv_python() {
  local version=$1 root=${PYENV_ROOT:-$HOME/.pyenv} found=""
  if command -v pyenv >/dev/null; then
    root=$(pyenv root)
  fi
  # Release directories only (3.12.1, not 3.12-dev or 3.12.1t), newest patch last.
  found=$(ls -d "$root"/versions/"$version".* 2>/dev/null | grep -E "/$version\.[0-9]+$" | sort -t. -k3 -n | tail -1)
  if [[ -z $found || ! -x $found/bin/python$version ]]; then
    echo "no CPython $version under $root/versions (install it with: pyenv install $version)" >&2
    return 1
  fi
  echo "$found/bin/python$version"
}
