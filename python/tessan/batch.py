"""Scanning one repository or many: the source of a result (a directory on
disk or a commit of a Git repository) and the parallel runner.

A scan releases the interpreter lock while it works, so plain threads scan
several repositories at once.
"""

import collections
import concurrent.futures
import json
import time

import tessan

# Below this many repositories a progress line is more noise than help.
PROGRESS_MIN = 3

# The keyword arguments of `tessan.scan` that `tessan.analyze` has no
# counterpart for: a Git tree holds no symbolic link to follow and carries
# no ignore files but its own, and the application options are checks of
# `scan` alone.
SCAN_ONLY = {
    "follow_symlinks": "--follow-symlinks",
    "extra_ignore_files": "--extra-ignore-file",
    "application_dir": "--application-dir",
    "entrypoint": "--entrypoint",
}


class Outcome:
    """The result of one repository, kept as its canonical JSON text so that a
    result can cross a thread or process boundary unchanged."""

    def __init__(self, json_text, has_errors, error=None):
        self.json_text = json_text
        self._has_errors = has_errors
        self.error = error

    @classmethod
    def of(cls, result):
        return cls(result.to_json(), any(d.severity == "error" for d in result.diagnostics))

    @classmethod
    def failed(cls, error):
        """A repository that gave no result at all (a commit that cannot be
        read, an internal error): the others go on."""
        return cls(None, True, error)

    def to_json(self):
        return self.json_text

    def has_errors(self):
        return self._has_errors

    def document(self):
        return json.loads(self.json_text)

    def json_line(self, path):
        if self.error is not None:
            return json.dumps({"path": path, "error": self.error}, ensure_ascii=False, separators=(",", ":"))
        # The document is embedded verbatim: it is already canonical and compact.
        return '{"path":' + json.dumps(path, ensure_ascii=False) + ',"result":' + self.json_text + "}"


def library_call(function, *args, **kwargs):
    """Runs a library function; its argument errors become usage errors."""
    from .cli import UsageError, one_line

    try:
        return function(*args, **kwargs)
    except (TypeError, ValueError, OverflowError) as error:
        raise UsageError(one_line(error)) from None


class Source:
    """Where results come from: `scan` of a directory, or `analyze` of a commit."""

    def __init__(self, options, git_rev=None):
        self.options = options
        self.git_rev = git_rev

    @classmethod
    def for_options(cls, options, git_rev=None):
        from .cli import UsageError

        if git_rev is not None:
            refused = [flag for key, flag in SCAN_ONLY.items() if key in options]
            if refused:
                raise UsageError(f"{', '.join(refused)} cannot be combined with --git")
        return cls(options, git_rev)

    def run(self, path):
        """One repository; a failure of the repository itself raises
        `RepositoryError`, a refused argument `UsageError`."""
        if self.git_rev is None:
            return Outcome.of(library_call(tessan.scan, path, **self.options))
        from . import gitsource

        try:
            return Outcome.of(gitsource.analyze_commit(path, self.git_rev, **self.options))
        except gitsource.GitError as error:
            raise RepositoryError(str(error)) from None

    def run_isolated(self, path):
        """`run` for one repository among many: a repository that cannot be
        analysed gives a failed outcome and never stops the others."""
        try:
            return self.run(path)
        except RepositoryError as error:
            return Outcome.failed(str(error))
        except tessan.InternalError as error:
            return Outcome.failed(f"internal error: {error}")


class RepositoryError(Exception):
    """A repository that cannot be analysed at all."""


class Progress:
    """One line on a terminal's standard error: count, rate, current repository."""

    def __init__(self, stream, total, clock=time.monotonic):
        self.stream = stream
        self.total = total
        self.clock = clock
        self.start = clock()
        self.done = 0

    def update(self, path):
        self.done += 1
        elapsed = max(self.clock() - self.start, 1e-9)
        line = f"[{self.done}/{self.total}] {self.done / elapsed:.1f}/s {path}"
        # \r and "erase to end of line" rewrite the line in place.
        self.stream.write("\r" + line[:78] + "\x1b[K")
        self.stream.flush()

    def finish(self):
        self.stream.write("\r\x1b[K")
        self.stream.flush()


def run_many(source, paths, *, jobs, progress=None):
    """Yields (path, Outcome) in input order while up to `jobs` scans run.

    At most a few scans per worker are queued ahead of the one being
    reported, so a long list holds only a window of results in memory.
    """
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    window = collections.deque()
    pending = iter(paths)
    try:
        for path in pending:
            window.append((path, pool.submit(source.run_isolated, path)))
            if len(window) >= 4 * jobs:
                yield finished(window.popleft(), progress)
        while window:
            yield finished(window.popleft(), progress)
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
        if progress is not None:
            progress.finish()


def finished(entry, progress):
    path, future = entry
    outcome = future.result()
    if progress is not None:
        progress.update(path)
    return path, outcome
