"""Scanning one repository or many: the source of a result (a directory on
disk or a commit of a Git repository) and the parallel runner.

A scan releases the interpreter lock while it works, so plain threads scan
several repositories at once. With a per-repository time limit each
repository runs in a worker process instead, which can be stopped.
"""

import collections
import concurrent.futures
import json
import multiprocessing
import multiprocessing.connection
import time

import tessan

from . import gitsource
from .errors import RepositoryError, UsageError, library_call, path_problem, printable_path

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
        """`{"path", "result"}`, or `{"path", "error"}` for a repository that
        gave no result; the path as printable_path shows it."""
        shown = printable_path(path)
        if self.error is not None:
            return json.dumps({"path": shown, "error": self.error}, ensure_ascii=False, separators=(",", ":"))
        # The document is embedded verbatim: it is already canonical and compact.
        return '{"path":' + json.dumps(shown, ensure_ascii=False) + ',"result":' + self.json_text + "}"


class Source:
    """Where results come from: `scan` of a directory, or `analyze` of a commit."""

    def __init__(self, options, git_rev=None, git_dir_outside=False):
        self.options = options
        self.git_rev = git_rev
        self.git_dir_outside = git_dir_outside

    @classmethod
    def for_options(cls, options, git_rev=None, git_dir_outside=False):
        if git_rev is not None:
            refused = [flag for key, flag in SCAN_ONLY.items() if key in options]
            if refused:
                raise UsageError(f"{', '.join(refused)} cannot be combined with --git")
        elif git_dir_outside:
            raise UsageError("--git-dir-outside needs --git")
        return cls(options, git_rev, git_dir_outside)

    def run(self, path):
        """One repository; a failure of the repository itself raises
        `RepositoryError`, a refused argument `UsageError`."""
        problem = path_problem(path)
        if problem is not None:
            raise RepositoryError(problem)
        if self.git_rev is None:
            return Outcome.of(library_call(tessan.scan, path, **self.options))
        return Outcome.of(gitsource.analyze_commit(path, self.git_rev, outside_allowed=self.git_dir_outside,
                                                   **self.options))

    def run_isolated(self, path):
        """`run` for one repository among many: a repository that cannot be
        analysed (an unknown revision included) gives a failed outcome and
        never stops the others."""
        try:
            return self.run(path)
        except (RepositoryError, gitsource.UnknownRevision) as error:
            return Outcome.failed(str(error))
        except tessan.InternalError as error:
            return Outcome.failed(f"internal error: {error}")
        except MemoryError:
            return Outcome.failed("out of memory")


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


def run_many(source, paths, *, jobs, progress=None, timeout=None):
    """Yields (path, Outcome) in input order while up to `jobs` scans run.

    At most a few scans per worker are queued ahead of the one being
    reported, so a long list holds only a window of results in memory. With
    a `timeout` (seconds) each repository runs in a process of its own, and
    one that takes longer is stopped and gives a failed outcome.
    """
    if timeout is not None:
        yield from run_in_processes(source, paths, jobs=jobs, progress=progress, timeout=timeout)
        return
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
        progress.update(printable_path(path))
    return path, outcome


def worker_context():
    # A forked worker starts at once with the module loaded; the parent runs
    # no other thread in this mode, so forking is safe. Elsewhere, spawn.
    method = "fork" if "fork" in multiprocessing.get_all_start_methods() else "spawn"
    return multiprocessing.get_context(method)


def run_in_worker(source, path, connection):
    """The body of a worker process: one repository's outcome, sent back."""
    try:
        try:
            outcome = source.run_isolated(path)
            message = ("outcome", outcome.json_text, outcome.has_errors(), outcome.error)
        except UsageError as error:
            message = ("usage", str(error))
        connection.send(message)
    finally:
        connection.close()


class Worker:
    """One repository running in its own process until its deadline."""

    def __init__(self, context, source, path, timeout):
        self.path = path
        receiver, sender = context.Pipe(duplex=False)
        self.receiver = receiver
        self.process = context.Process(target=run_in_worker, args=(source, path, sender), daemon=True)
        self.process.start()
        sender.close()
        self.deadline = time.monotonic() + timeout
        self.timeout = timeout
        self.outcome = None

    def collect(self):
        """Reads the worker's answer once it is ready; False while it runs."""
        try:
            message = self.receiver.recv()
        except EOFError:
            self.process.join()
            self.outcome = Outcome.failed(f"the analysis stopped unexpectedly (exit status {self.process.exitcode})")
        else:
            self.process.join()
            if message[0] == "usage":
                self.close()
                raise UsageError(message[1])
            _, json_text, has_errors, error = message
            self.outcome = Outcome(json_text, has_errors, error)
        self.close()

    def stop(self):
        self.process.kill()
        self.process.join()
        self.outcome = Outcome.failed(f"timed out after {self.timeout:g} s")
        self.close()

    def close(self):
        self.receiver.close()
        self.process.close()


def run_in_processes(source, paths, *, jobs, progress, timeout):
    context = worker_context()
    window = collections.deque()  # Workers (or finished outcomes) in input order
    running = []
    pending = iter(paths)
    exhausted = False
    try:
        while True:
            while not exhausted and len(running) < jobs and len(window) < 4 * jobs:
                path = next(pending, None)
                if path is None:
                    exhausted = True
                    break
                worker = Worker(context, source, path, timeout)
                window.append(worker)
                running.append(worker)
            while window and window[0].outcome is not None:
                worker = window.popleft()
                if progress is not None:
                    progress.update(printable_path(worker.path))
                yield worker.path, worker.outcome
            if not running:
                if exhausted and not window:
                    return
                continue
            now = time.monotonic()
            wait = max(0.0, min(w.deadline for w in running) - now)
            ready = multiprocessing.connection.wait([w.receiver for w in running], timeout=wait)
            now = time.monotonic()
            for worker in list(running):
                # The limit is strict: an answer that came too late is not taken.
                if worker.deadline <= now:
                    worker.stop()
                elif worker.receiver in ready:
                    worker.collect()
                else:
                    continue
                running.remove(worker)
    finally:
        for worker in running:
            worker.process.kill()
            worker.process.join()
            worker.close()
        if progress is not None:
            progress.finish()
