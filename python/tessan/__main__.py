"""Command line: ``tessan scan [PATH]`` prints the JSON of a scan of PATH
(the current directory by default)."""

import sys

USAGE = "usage: tessan scan [PATH]"


def main(argv=None):
    args = list(sys.argv[1:] if argv is None else argv)
    if args in (["-h"], ["--help"]):
        print(USAGE)
        return 0
    if not args or args[0] != "scan" or len(args) > 2 or (len(args) == 2 and args[1].startswith("-")):
        problem = "missing command" if not args else f"unexpected arguments: {' '.join(args)}"
        print(f"tessan: {problem} ({USAGE})", file=sys.stderr)
        return 2
    from . import scan

    sys.stdout.write(scan(args[1] if len(args) == 2 else ".").to_json() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
