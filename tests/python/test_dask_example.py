"""examples/dask_scan.py on a LocalCluster of two worker processes gives the
serial results."""

import os
import pathlib

import pytest

import tessan
from support.scripts import load_script

pytest.importorskip("distributed")

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = pathlib.Path(__file__).parent / "fixtures"
REPOS = sorted(str(p) for p in list((FIXTURES / "node" / "repos").iterdir()) + list((FIXTURES / "python").iterdir())
               if p.is_dir()) + [str(FIXTURES / "does-not-exist")]


def load_example():
    return load_script(ROOT / "examples" / "dask_scan.py", "dask_scan")


def test_cluster_results_equal_the_serial_ones(monkeypatch):
    from dask.distributed import Client, LocalCluster

    # Worker processes import tessan from where this test does.
    package_parent = str(pathlib.Path(tessan.__file__).parent.parent)
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join(filter(None, [package_parent, os.environ.get("PYTHONPATH")])))
    example = load_example()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        results = example.scan_on_cluster(client, REPOS, ecosystems=["python", "node"])
    assert results == [tessan.scan(path).to_json() for path in REPOS]
