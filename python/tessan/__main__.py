"""Command line: ``python -m tessan scan [PATH]`` prints the scan's JSON."""

import sys


def main(argv=None):
    args = list(sys.argv[1:] if argv is None else argv)
    if not args or args[0] != "scan" or len(args) > 2:
        print("usage: tessan scan [PATH]", file=sys.stderr)
        return 2
    from . import scan

    print(scan(args[1] if len(args) == 2 else ".").to_json())
    return 0


if __name__ == "__main__":
    sys.exit(main())
