"""A commit of a Git repository as an `analyze` inventory, without a checkout.

The inventory comes from `git ls-tree -r -l -z` (paths, sizes, symbolic
links); each batch of file requests is answered from one long-lived
`git cat-file --batch` process, and the loop runs until the status is
"complete". This is `analyze` used exactly as a remote caller uses it.
"""

import os
import subprocess

import tessan

from .errors import RepositoryError, UsageError, library_call

# Git's tree entry modes (see git-fast-import(1), "filemodify").
MODE_SYMLINK = "120000"
MODE_GITLINK = "160000"

# A local repository can afford to offer every source file the searches
# read (Python modules and the JavaScript and TypeScript sources of the
# variable search), so that the analysis sees what `scan` of a checkout sees.
SOURCE_PATTERNS = ["*.py", "*.js", "*.jsx", "*.mjs", "*.cjs", "*.ts", "*.tsx", "*.mts", "*.cts", "*.vue",
                   "*.svelte", "*.astro"]
ALL_MODULES = {"script_patterns": SOURCE_PATTERNS}

# Variables of the caller's environment that would make git read another
# repository than the one in the directory given.
REDIRECTING_VARIABLES = ("GIT_DIR", "GIT_WORK_TREE", "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY",
                         "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_INDEX_FILE", "GIT_NAMESPACE",
                         "GIT_CEILING_DIRECTORIES", "GIT_DISCOVERY_ACROSS_FILESYSTEM")

DEFAULT_MAX_FILE_BYTES = 2097152


class GitError(RepositoryError):
    """The repository cannot be read: no such directory, not a repository,
    a git directory elsewhere, a corrupt object store."""


class UnknownRevision(UsageError):
    """The revision names no commit of the repository."""


def git_environment(repo, outside_allowed):
    """The environment git runs in: none of the caller's redirections, and
    unless `outside_allowed` no discovery above `repo`."""
    environ = {key: value for key, value in os.environ.items() if key not in REDIRECTING_VARIABLES}
    if not outside_allowed:
        environ["GIT_CEILING_DIRECTORIES"] = os.path.dirname(os.path.realpath(repo))
    return environ


def git(repo, *args, environ=None):
    try:
        done = subprocess.run(["git", "-C", repo, *args], capture_output=True, check=False, env=environ)
    except OSError as error:
        raise GitError(f"cannot run git: {error.strerror}") from None
    if done.returncode != 0:
        message = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise GitError(message[-1] if message else f"git {args[0]} failed")
    return done.stdout


def succeeds(repo, *args, environ=None):
    try:
        git(repo, *args, environ=environ)
    except GitError:
        return False
    return True


def check_directory(repo, outside_allowed):
    """Refuses a directory git must not read: a missing one, a file, and
    unless `outside_allowed` one whose `.git` file names a git directory
    outside it (a checkout would then analyse another repository)."""
    if not os.path.exists(repo):
        raise GitError("no such directory")
    if not os.path.isdir(repo):
        raise GitError("not a directory")
    dot_git = os.path.join(repo, ".git")
    if outside_allowed or not os.path.isfile(dot_git):
        return
    try:
        with open(dot_git, "rb") as stream:
            first = stream.read(4096).split(b"\n", 1)[0].strip()
    except OSError as error:
        raise GitError(f".git cannot be read: {error.strerror}") from None
    if not first.startswith(b"gitdir:"):
        return  # git itself refuses it as an invalid gitfile
    named = os.fsdecode(first[len(b"gitdir:"):].strip())
    target = os.path.realpath(os.path.join(repo, named))
    top = os.path.realpath(repo)
    if os.path.commonpath([top, target]) != top:
        raise GitError(f".git names a git directory outside this directory ({named}); "
                       "pass --git-dir-outside to analyse it")


def resolve_tree(repo, rev, *, outside_allowed=False):
    """The tree-ish of `rev` that corresponds to the directory `repo`: the
    commit itself at the top of the work tree, `<commit>:<prefix>` below it.
    Each failure has its own message: not a repository, unknown revision,
    corrupt object store."""
    check_directory(repo, outside_allowed)
    environ = git_environment(repo, outside_allowed)
    if not succeeds(repo, "rev-parse", "--git-dir", environ=environ):
        hint = "" if outside_allowed else " (git looks no higher than this directory unless --git-dir-outside is given)"
        raise GitError("not a git repository" + hint)
    try:
        named = git(repo, "rev-parse", "--verify", "--quiet", "--end-of-options", rev, environ=environ)
    except GitError:
        raise UnknownRevision(f"unknown revision {rev!r}") from None
    try:
        commit = git(repo, "rev-parse", "--verify", "--end-of-options", rev + "^{commit}",
                     environ=environ).decode().strip()
    except GitError:
        if not succeeds(repo, "cat-file", "-e", named.decode().strip(), environ=environ):
            raise GitError(f"the object store is corrupt: {rev!r} names an object that cannot be read") from None
        raise UnknownRevision(f"unknown revision {rev!r}") from None
    prefix = git(repo, "rev-parse", "--show-prefix", environ=environ).decode("utf-8", "surrogateescape").strip()
    return f"{commit}:{prefix}" if prefix else commit


def list_tree(repo, treeish, environ=None):
    """Inventory entries and the blob id of each path.

    `ls-tree -l -z` writes "<mode> SP <type> SP <object> SP <size> TAB <path>"
    terminated by NUL. Submodules (gitlinks) are left out: a checkout holds
    an empty directory there.
    """
    files, blobs = [], {}
    try:
        listing = git(repo, "ls-tree", "-r", "-l", "-z", "--full-tree", "--end-of-options", treeish, environ=environ)
    except GitError as error:
        raise GitError(f"the object store is corrupt: {error}") from None
    for record in listing.split(b"\0"):
        if not record:
            continue
        meta, _, raw_path = record.partition(b"\t")
        mode, kind, oid, size = meta.decode("ascii").split()
        if mode == MODE_GITLINK or kind != "blob":
            continue
        try:
            path = raw_path.decode("utf-8")
        except UnicodeDecodeError:
            # The inventory holds texts only; a name that is not UTF-8 cannot
            # be listed, and no manifest has such a name.
            continue
        entry = {"path": path, "size": int(size)}
        if mode == MODE_SYMLINK:
            entry["is_symlink"] = True
        files.append(entry)
        blobs[path] = oid
    return files, blobs


class BlobReader:
    """One `git cat-file --batch` process answering blob requests in turn."""

    def __init__(self, repo, environ=None):
        try:
            self.process = subprocess.Popen(["git", "-C", repo, "cat-file", "--batch"], stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environ)
        except OSError as error:
            raise GitError(f"cannot run git: {error.strerror}") from None

    def read(self, oid):
        """The blob's bytes, or None when git does not have it."""
        self.process.stdin.write(oid.encode("ascii") + b"\n")
        self.process.stdin.flush()
        header = self.process.stdout.readline()
        parts = header.split()
        if len(parts) != 3:
            # "<oid> missing" (or a closed pipe): the caller declares it unavailable.
            if not header:
                raise GitError("the object store is corrupt: git cat-file stopped unexpectedly")
            return None
        size = int(parts[2])
        data = self.process.stdout.read(size)
        self.process.stdout.read(1)  # the LF after the contents
        return data

    def close(self):
        if self.process.stdin:
            self.process.stdin.close()
        self.process.stdout.close()
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def analyze_commit(repo, rev, *, max_file_bytes=DEFAULT_MAX_FILE_BYTES, hints=ALL_MODULES, outside_allowed=False,
                   **options):
    """Runs the request loop of `analyze` over commit `rev` of `repo`.

    `options` are further keyword arguments of `analyze` (`ecosystems`,
    `max_files`, `max_depth`). Files larger than `max_file_bytes` are
    declared unavailable rather than read. `outside_allowed` lets the git
    directory lie outside `repo` (check_directory).
    """
    environ = git_environment(repo, outside_allowed)
    files, blobs = list_tree(repo, resolve_tree(repo, rev, outside_allowed=outside_allowed), environ)
    sizes = {entry["path"]: entry["size"] for entry in files}
    contents = {}
    with BlobReader(repo, environ) as reader:
        # Every call answers at least one new request, so the inventory's size
        # bounds the loop.
        for _ in range(len(files) + 2):
            result = library_call(tessan.analyze, files, contents, hints=hints, max_file_bytes=max_file_bytes,
                                  **options)
            if result.status == "complete":
                return result
            for request in result.file_requests:
                path = request.path
                too_big = sizes.get(path, 0) > max_file_bytes
                contents[path] = None if too_big or path not in blobs else reader.read(blobs[path])
    raise GitError(f"the analysis of {rev} did not converge")
