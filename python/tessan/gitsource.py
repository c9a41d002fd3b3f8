"""A commit of a Git repository as an `analyze` inventory, without a checkout.

The inventory comes from `git ls-tree -r -l -z` (paths, sizes, symbolic
links); each batch of file requests is answered from one long-lived
`git cat-file --batch` process, and the loop runs until the status is
"complete". This is `analyze` used exactly as a remote caller uses it.
"""

import subprocess

import tessan

# Git's tree entry modes (see git-fast-import(1), "filemodify").
MODE_SYMLINK = "120000"
MODE_GITLINK = "160000"

# A local repository can afford to offer every Python module, so that the
# app search sees what `scan` of a checkout sees.
ALL_MODULES = {"script_patterns": ["*.py"]}

DEFAULT_MAX_FILE_BYTES = 2097152


class GitError(Exception):
    """The repository or the revision cannot be read."""


def git(repo, *args, stdin=None):
    try:
        done = subprocess.run(["git", "-C", repo, *args], input=stdin, capture_output=True, check=False)
    except OSError as error:
        raise GitError(f"cannot run git: {error.strerror}") from None
    if done.returncode != 0:
        message = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise GitError(f"{repo}: {message[-1] if message else 'git ' + args[0] + ' failed'}")
    return done.stdout


def resolve_tree(repo, rev):
    """The tree-ish of `rev` that corresponds to the directory `repo`: the
    commit itself at the top of the work tree, `<commit>:<prefix>` below it."""
    try:
        commit = git(repo, "rev-parse", "--verify", "--end-of-options", rev + "^{commit}").decode().strip()
    except GitError as error:
        if "not a git repository" in str(error).lower():
            raise
        raise GitError(f"{repo}: unknown revision {rev!r}") from None
    prefix = git(repo, "rev-parse", "--show-prefix").decode("utf-8", "surrogateescape").strip()
    return f"{commit}:{prefix}" if prefix else commit


def list_tree(repo, treeish):
    """Inventory entries and the blob id of each path.

    `ls-tree -l -z` writes "<mode> SP <type> SP <object> SP <size> TAB <path>"
    terminated by NUL. Submodules (gitlinks) are left out: a checkout holds
    an empty directory there.
    """
    files, blobs = [], {}
    for record in git(repo, "ls-tree", "-r", "-l", "-z", "--full-tree", "--end-of-options", treeish).split(b"\0"):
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

    def __init__(self, repo):
        try:
            self.process = subprocess.Popen(["git", "-C", repo, "cat-file", "--batch"], stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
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
                raise GitError("git cat-file stopped unexpectedly")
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


def analyze_commit(repo, rev, *, max_file_bytes=DEFAULT_MAX_FILE_BYTES, hints=ALL_MODULES, **options):
    """Runs the request loop of `analyze` over commit `rev` of `repo`.

    `options` are further keyword arguments of `analyze` (`ecosystems`,
    `max_files`, `max_depth`). Files larger than `max_file_bytes` are
    declared unavailable rather than read.
    """
    from .batch import library_call

    files, blobs = list_tree(repo, resolve_tree(repo, rev))
    sizes = {entry["path"]: entry["size"] for entry in files}
    contents = {}
    with BlobReader(repo) as reader:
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
    raise GitError(f"{repo}: the analysis of {rev} did not converge")
