#!/usr/bin/env python3
"""Scanning thousands of repositories on a Dask cluster.

One task per repository: each worker calls `tessan.scan` and sends back the
result as its canonical JSON text (a plain str pickles cheaply and loses
nothing: `json.loads` gives the whole document back). The output is the
same JSON Lines as `tessan scan --json DIR DIR ...`: one
{"path": ..., "result": <document>} per repository, in input order.

Every worker needs tessan installed and the repositories at the same paths
(a shared file system, or one checkout per worker). Without --scheduler a
LocalCluster on this machine stands in for a real cluster:

    python examples/dask_scan.py --from repos.txt > results.jsonl
    python examples/dask_scan.py --scheduler tcp://scheduler:8786 --from repos.txt > results.jsonl

Requires dask[distributed] (pip install "dask[distributed]").
"""

import argparse
import json
import sys

from dask.distributed import Client, LocalCluster


def scan_to_json(path, options):
    """The task: runs on a worker."""
    import tessan

    return tessan.scan(path, **options).to_json()


def scan_on_cluster(client, paths, **options):
    """The JSON text of each repository's result, in the order of `paths`.
    `options` are keyword arguments of `tessan.scan`."""
    # pure=False: a repository on disk can change between two submissions,
    # so equal arguments must not be served from an earlier result.
    futures = client.map(scan_to_json, list(paths), options=options, pure=False)
    return client.gather(futures)


def json_line(path, document):
    return '{"path":' + json.dumps(path, ensure_ascii=False) + ',"result":' + document + "}"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="*", metavar="PATH")
    parser.add_argument("--from", dest="from_file", metavar="FILE", help="one repository path per line")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=2, help="LocalCluster workers (default 2)")
    args = parser.parse_args(argv)
    paths = list(args.paths)
    if args.from_file:
        with open(args.from_file, encoding="utf-8") as stream:
            paths += [line.strip() for line in stream if line.strip()]

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        client = Client(LocalCluster(n_workers=args.workers, threads_per_worker=1, dashboard_address=None))
    with client:
        for path, document in zip(paths, scan_on_cluster(client, paths)):
            sys.stdout.write(json_line(path, document) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
