"""Command line: argument parsing and the two commands, ``scan`` and ``explain``.

Exit codes follow the conventions of linters and git: 0 when no result holds
an error diagnostic, 1 when one does, 2 for usage errors and arguments the
library refuses.
"""

import argparse
import codecs
import json
import os
import sys
import textwrap

from . import __version__
from .errors import RepositoryError, UsageError, one_line, printable_path

EXIT_CLEAN = 0
EXIT_ERRORS = 1
EXIT_USAGE = 2

EXIT_CODES_HELP = """\
exit status:
  0  no result holds an error diagnostic
  1  at least one result holds an error diagnostic
  2  usage error, or an argument the library refuses"""

SCAN_EXAMPLES = """\
examples:
  tessan scan                          report on the current directory
  tessan scan --json path/to/repo      the canonical JSON document
  tessan scan --jobs 4 --from repos.txt --json > results.jsonl
  tessan scan --git HEAD~1 path/to/repo   a commit, without a checkout
"""


def positive_seconds(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: {text!r}") from None
    if not value > 0 or value == float("inf"):
        raise argparse.ArgumentTypeError(f"must be a positive number of seconds: {text}")
    return value


FORMATS = ("auto", "report", "json", "github", "sarif")


def non_negative(text):
    try:
        value = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not an integer: {text!r}") from None
    if value < 0:
        raise argparse.ArgumentTypeError(f"must not be negative: {text}")
    return value


def positive(text):
    value = non_negative(text)
    if value == 0:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def build_parser():
    parser = argparse.ArgumentParser(
        prog="tessan",
        description="Static detection of deployable applications in source repositories.",
        epilog=EXIT_CODES_HELP,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    parser.add_argument("--version", action="version", version=f"tessan {__version__}")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)

    scan = commands.add_parser(
        "scan",
        help="report the applications of one or more repositories",
        description=textwrap.fill(
            "Analyse repositories without running their code. One PATH (default: the current "
            "directory) gives a report on a terminal and the JSON document otherwise; several "
            "PATHs or --from give one report per repository, or JSON Lines "
            '({"path": ..., "result": ...} per repository, in input order; {"path": ..., '
            '"error": ...} for a repository that gives no result: a path that cannot be read, '
            "a commit that cannot be analysed, a timeout).", 78),
        epilog=SCAN_EXAMPLES + "\n" + EXIT_CODES_HELP,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    scan.add_argument("paths", nargs="*", metavar="PATH", help="repository directory (default: .)")

    output = scan.add_argument_group("output")
    output.add_argument("--json", action="store_const", const="json", dest="format", default="auto",
                        help="print the JSON document (JSON Lines for several repositories)")
    output.add_argument("--format", choices=FORMATS, default="auto",
                        help="auto (default): the report on a terminal, JSON otherwise; github: workflow "
                        "annotations for diagnostics with a path; sarif: one SARIF 2.1.0 log")
    output.add_argument("--plan", action="store_true",
                        help="print only each application's deploy plan (install, build, start, output, port)")
    output.add_argument("--color", choices=("auto", "always", "never"), default="auto",
                        help="colour the report: auto (default) on a terminal, or wherever FORCE_COLOR or "
                        "CLICOLOR_FORCE is set; never with NO_COLOR or TERM=dumb")
    output.add_argument("--no-evidence", action="store_false", dest="evidence",
                        help="leave the evidence lists of the JSON empty (most of its bytes)")
    output.add_argument("--members", "-v", action="store_true",
                        help="list every workspace member in the report (default: a count and the first few)")

    options = scan.add_argument_group("analysis options (the keyword arguments of tessan.scan)")
    options.add_argument("--max-files", type=non_negative, metavar="N",
                         help="stop recording files after N; the result is then partial")
    options.add_argument("--max-depth", type=non_negative, metavar="N",
                         help="walk at most N directory levels below the root")
    options.add_argument("--follow-symlinks", action="store_true",
                         help="follow symbolic links that stay inside the root")
    options.add_argument("--extra-ignore-file", action="append", metavar="NAME", dest="extra_ignore_files",
                         help="also honour ignore files of this name in every directory (repeatable)")
    options.add_argument("--application-dir", metavar="DIR",
                         help="check DIR (relative to the root) as an application")
    options.add_argument("--entrypoint", metavar="MOD:ATTR",
                         help="the Python application object, for example app.main:app")
    options.add_argument("--ecosystem", action="append", choices=("python", "node"), dest="ecosystems",
                         help="analyse only this ecosystem (repeatable; default: both)")

    many = scan.add_argument_group("many repositories")
    many.add_argument("--from", dest="from_file", metavar="FILE",
                      help="read repository paths from FILE, one per line ('-' for standard input)")
    many.add_argument("--jobs", "-j", type=positive, metavar="N",
                      help="scan N repositories at a time (default: the number of cores)")
    many.add_argument("--timeout", type=positive_seconds, metavar="SECONDS",
                      help="stop the analysis of a repository after SECONDS and report it as an error; "
                           "each repository then runs in a process of its own")

    git = scan.add_argument_group("commits")
    git.add_argument("--git", metavar="REV",
                     help="analyse commit REV of the Git repository at PATH without checking it out")
    git.add_argument("--git-dir-outside", action="store_true",
                     help="with --git, let the git directory lie outside PATH: a .git file naming "
                          "another place, or a repository above PATH")

    explain = commands.add_parser(
        "explain",
        help="describe a diagnostic code",
        description="Print the severity, message template and meaning of a diagnostic code; "
        "without CODE, list every code.",
    )
    explain.add_argument("code", nargs="?", metavar="CODE", help="a code such as TS307")

    completion = commands.add_parser(
        "completion",
        help="print a shell completion script",
        description="Print the completion script of a shell, for example:  "
        "tessan completion bash > ~/.local/share/bash-completion/completions/tessan",
    )
    completion.add_argument("shell", choices=("bash", "zsh", "fish"))
    return parser


def scan_options(args):
    """The keyword arguments of `tessan.scan` given on the command line."""
    options = {
        "max_files": args.max_files,
        "max_depth": args.max_depth,
        "follow_symlinks": args.follow_symlinks,
        "extra_ignore_files": args.extra_ignore_files,
        "application_dir": args.application_dir,
        "entrypoint": args.entrypoint,
        "ecosystems": args.ecosystems,
    }
    return {key: value for key, value in options.items() if value is not None and value is not False}


def list_lines(data):
    """The paths of a --from list: one a line (LF or CRLF), blank lines left
    out. Bytes that are not UTF-8 stay as surrogate escapes, so that the line
    reaches the batch and gives its own error line there."""
    if isinstance(data, bytes):
        lines = [line.decode("utf-8", "surrogateescape") for line in data.split(b"\n")]
    else:
        lines = data.split("\n")
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    return [line for line in lines if line.strip()]


def read_paths(args, stdin):
    paths = list(args.paths)
    if args.from_file is not None:
        try:
            if args.from_file == "-":
                binary = getattr(stdin, "buffer", None)
                lines = list_lines(binary.read() if binary is not None else stdin.read())
            else:
                with open(args.from_file, "rb") as stream:
                    lines = list_lines(stream.read())
        except OSError as error:
            raise UsageError(f"cannot read --from {args.from_file}: {error.strerror}") from None
        paths.extend(lines)
    elif not paths:
        paths = ["."]
    return paths


def default_jobs():
    # process_cpu_count (3.13) honours the CPU affinity mask; cpu_count does not.
    count = getattr(os, "process_cpu_count", os.cpu_count)()
    return count or 1


def use_color(choice, stream, environ):
    """Whether the report is coloured. An explicit --color wins; then a
    request to force colour (FORCE_COLOR, CLICOLOR_FORCE other than "0"),
    then the requests for none (NO_COLOR, https://no-color.org, and
    TERM=dumb); otherwise colour goes to a terminal only."""
    if choice != "auto":
        return choice == "always"
    if environ.get("FORCE_COLOR") or environ.get("CLICOLOR_FORCE", "0") not in ("", "0"):
        return True
    if environ.get("NO_COLOR") or environ.get("TERM") == "dumb":
        return False
    return bool(stream.isatty())


def title_of(path, git_rev):
    shown = printable_path(path)
    return shown if git_rev is None else f"{shown} at {git_rev}"


def write_text(stream, text, *, as_json):
    """Writes `text` whatever the stream's encoding: JSON as UTF-8 (the
    encoding of JSON Lines) to the bytes below a text stream of another
    encoding, a report with what that encoding cannot show replaced."""
    encoding = getattr(stream, "encoding", None) or "utf-8"
    if codecs.lookup(encoding).name == "utf-8":
        stream.write(text)
        return
    buffer = getattr(stream, "buffer", None)
    if as_json and buffer is not None:
        stream.flush()
        buffer.write(text.encode("utf-8"))
        buffer.flush()
    else:
        stream.write(text.encode(encoding, "replace").decode(encoding))


def without_evidence(value):
    """The document with every evidence list emptied, as
    ScanResult.to_json(evidence=False) writes it."""
    if isinstance(value, dict):
        return {key: [] if key == "evidence" else without_evidence(item) for key, item in value.items()}
    if isinstance(value, list):
        return [without_evidence(item) for item in value]
    return value


def json_text(result, path, *, many, evidence):
    if evidence or result.error is not None:
        return result.json_line(path) if many else result.to_json()
    text = json.dumps(without_evidence(result.document()), ensure_ascii=False, separators=(",", ":"))
    return '{"path":' + json.dumps(path, ensure_ascii=False) + ',"result":' + text + "}" if many else text


def output_format(args, stdout):
    if args.format == "auto":
        return "json" if not stdout.isatty() else "report"
    return args.format


def run_scan(args, stdout, stderr, stdin, environ):
    from . import annotations, batch, gitsource, report

    paths = read_paths(args, stdin)
    many = len(paths) > 1 or args.from_file is not None
    options = scan_options(args)
    source = batch.Source.for_options(options, git_rev=args.git, git_dir_outside=args.git_dir_outside)
    form = output_format(args, stdout)
    color = use_color(args.color, stdout, environ)
    sarif = annotations.SarifLog() if form == "sarif" else None

    def write_result(path, result):
        # A repository that gave no result has its line on standard error;
        # only JSON Lines and the report also carry it.
        if form == "json" and not args.plan:
            write_text(stdout, json_text(result, path, many=many, evidence=args.evidence) + "\n", as_json=True)
        elif result.error is not None:
            if form == "report" or args.plan:
                write_text(stdout, report.render_failure(printable_path(path), result.error, color=color),
                           as_json=False)
        elif args.plan:
            write_text(stdout, report.render_plans(result.document(), color=color, title=title_of(path, args.git)),
                       as_json=False)
        elif form == "github":
            write_text(stdout, annotations.github(result.document(), base=path), as_json=False)
        elif form == "sarif":
            sarif.add(result.document(), base=path)
        else:
            write_text(stdout, report.render(result.document(), color=color, width=report.width_of(stdout),
                                             title=title_of(path, args.git), members=args.members),
                       as_json=False)

    if not many:
        # A repository that cannot be analysed fails as an unreadable scan
        # root does, with or without --git; an unknown revision is a usage error.
        try:
            if args.timeout is None:
                result = source.run(paths[0])
            else:
                [(_, result)] = batch.run_many(source, paths, jobs=1, timeout=args.timeout)
        except RepositoryError as error:
            stderr.write(f"tessan: error: {printable_path(paths[0])}: {one_line(error)}\n")
            return EXIT_ERRORS
        except gitsource.UnknownRevision as error:
            raise UsageError(f"{printable_path(paths[0])}: {one_line(error)}") from None
        if result.error is not None:
            stderr.write(f"tessan: error: {printable_path(paths[0])}: {result.error}\n")
            return EXIT_ERRORS
        write_result(paths[0], result)
        if sarif is not None:
            write_text(stdout, sarif.text(), as_json=True)
        return EXIT_ERRORS if result.has_errors() else EXIT_CLEAN

    jobs = args.jobs or default_jobs()
    progress = batch.Progress(stderr, len(paths)) if stderr.isatty() and len(paths) > batch.PROGRESS_MIN else None
    status = EXIT_CLEAN
    first = True
    for path, result in batch.run_many(source, paths, jobs=jobs, progress=progress, timeout=args.timeout):
        if progress is not None:
            # The progress line goes before anything is printed, so that no
            # trace of it stays in the scrollback; the next update redraws it.
            progress.finish()
        if result.has_errors():
            status = EXIT_ERRORS
        if form == "report" and not first:
            stdout.write("\n")
        write_result(path, result)
        if result.error is not None:
            write_text(stderr, f"tessan: {printable_path(path)}: {result.error}\n", as_json=False)
        first = False
        stdout.flush()
    if progress is not None:
        progress.finish()
    if sarif is not None:
        stdout.write(sarif.text())
    return status


def run_explain(args, stdout):
    from . import explain

    if args.code is None:
        stdout.write(explain.listing())
        return EXIT_CLEAN
    text = explain.describe(args.code)
    if text is None:
        raise UsageError(f"unknown diagnostic code: {args.code} (run 'tessan explain' for the list)")
    stdout.write(text)
    return EXIT_CLEAN


def run_completion(args, stdout):
    from . import completion

    stdout.write(completion.script(args.shell, build_parser()))
    return EXIT_CLEAN


def main(argv=None, *, stdout=None, stderr=None, stdin=None, environ=None):
    stdout = sys.stdout if stdout is None else stdout
    stderr = sys.stderr if stderr is None else stderr
    stdin = sys.stdin if stdin is None else stdin
    environ = os.environ if environ is None else environ
    parser = build_parser()
    args = parser.parse_args(sys.argv[1:] if argv is None else argv)
    try:
        if args.command == "explain":
            return run_explain(args, stdout)
        if args.command == "completion":
            return run_completion(args, stdout)
        return run_scan(args, stdout, stderr, stdin, environ)
    except UsageError as error:
        stderr.write(f"tessan: error: {one_line(error)}\n")
        return EXIT_USAGE
    except BrokenPipeError:
        # `tessan scan ... | head`: the reader left; say nothing more.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return EXIT_CLEAN
    except KeyboardInterrupt:
        return 130
