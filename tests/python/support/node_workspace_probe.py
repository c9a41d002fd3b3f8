"""Ask pnpm and npm which packages a workspace tree holds.

pnpm is installed from the npm registry once per test session; npm is the
one on PATH. The listing commands themselves must not reach any registry:
they run with a registry address nobody answers on, a private HOME and
cache, `--offline` where the command has it, and, where the kernel lets an
unprivileged user create one, inside an empty network namespace, so that
any attempt to reach the network fails instead of silently succeeding.
"""

import functools
import json
import os
import pathlib
import shutil
import subprocess

PNPM_VERSION = "10.12.1"
# Port 9 (discard) on the loopback: a connection is refused at once.
DEAD_REGISTRY = "http://127.0.0.1:9/"
TIMEOUT = 120


def install_pnpm(prefix: pathlib.Path) -> tuple[pathlib.Path | None, str]:
    """pnpm's launcher installed under `prefix`, or None with the reason."""
    npm = shutil.which("npm")
    if npm is None:
        return None, "npm is not installed"
    args = [npm, "install", "--prefix", str(prefix), f"pnpm@{PNPM_VERSION}",
            "--no-audit", "--no-fund", "--ignore-scripts", "--no-save",
            # An unreachable registry should end in a skip within seconds.
            "--fetch-retries=1", "--fetch-retry-mintimeout=1000", "--fetch-retry-maxtimeout=5000"]
    try:
        # The caller's own npm settings (a registry mirror, a proxy) apply here.
        out = subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, "installing pnpm from the npm registry timed out"
    launcher = prefix / "node_modules" / "pnpm" / "bin" / "pnpm.cjs"
    if out.returncode != 0 or not launcher.is_file():
        first = next((line for line in out.stderr.splitlines() if line.strip()), "no output")
        return None, f"cannot install pnpm@{PNPM_VERSION} from the npm registry: {first}"
    return launcher, ""


@functools.cache
def network_jail() -> tuple[str, ...]:
    """A command prefix that runs its command without any network, if available."""
    unshare = shutil.which("unshare")
    if unshare is None:
        return ()
    try:
        ok = subprocess.run([unshare, "-rn", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        ok = False
    return (unshare, "-rn") if ok else ()


def _clean_env(home: pathlib.Path) -> dict[str, str]:
    home.mkdir(parents=True, exist_ok=True)
    env = {k: v for k, v in os.environ.items()
           if not k.lower().startswith(("npm_config_", "pnpm_", "npm_package_", "corepack_"))}
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), XDG_CACHE_HOME=str(home / ".cache"),
               XDG_DATA_HOME=str(home / ".data"), XDG_STATE_HOME=str(home / ".state"),
               npm_config_cache=str(home / ".npm"), npm_config_update_notifier="false",
               npm_config_fund="false", npm_config_audit="false", npm_config_registry=DEAD_REGISTRY,
               NO_COLOR="1", CI="1")
    return env


def _run_offline(args: list[str], cwd: pathlib.Path, home: pathlib.Path) -> str:
    out = subprocess.run([*network_jail(), *args], cwd=cwd, capture_output=True, text=True,
                         timeout=TIMEOUT, env=_clean_env(home))
    if out.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed in {cwd}:\n{out.stdout}\n{out.stderr}")
    return out.stdout


def _relative(root: pathlib.Path, path: str) -> str:
    rel = os.path.relpath(path, root)
    return "." if rel == os.curdir else rel.replace(os.sep, "/")


def pnpm_members(pnpm: pathlib.Path, root: pathlib.Path, home: pathlib.Path) -> list[str]:
    """The directories `pnpm ls -r` lists for the workspace at `root`, root as "."."""
    text = _run_offline(["node", str(pnpm), "ls", "-r", "--depth", "-1", "--json"], root, home)
    return sorted(_relative(root, entry["path"]) for entry in json.loads(text or "[]"))


def npm_members(root: pathlib.Path, home: pathlib.Path) -> list[str]:
    """The directories `npm query .workspace` lists for the workspace at `root`.

    npm query reads the installed tree, where workspaces appear only once
    they are linked into node_modules; an offline install of packages
    without dependencies makes those links and fetches nothing.
    """
    npm = shutil.which("npm")
    _run_offline([npm, "install", "--offline", "--ignore-scripts", "--package-lock=false", "--no-audit",
                  "--no-fund"], root, home)
    text = _run_offline([npm, "query", ".workspace", "--offline"], root, home)
    return sorted(entry["location"] for entry in json.loads(text))


def npm_prefix(cwd: pathlib.Path, home: pathlib.Path) -> pathlib.Path:
    """The directory npm works in when started in `cwd` (a workspace root when `cwd` is in a member)."""
    return pathlib.Path(_run_offline([shutil.which("npm"), "prefix", "--offline"], cwd, home).strip()).resolve()
