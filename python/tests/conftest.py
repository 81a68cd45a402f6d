"""Shared setup of the module's tests: the package of a build tree, the
command of the same build to compare with, and small graph helpers.

The build folder is YELMORA_BUILD_DIR (default build/release); the module is
imported from its python/ folder. Run with Debian's interpreter:
    YELMORA_BUILD_DIR=build/dev /usr/bin/python3 -m pytest python/tests
"""

import os
import pathlib
import random
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("YELMORA_BUILD_DIR", ROOT / "build" / "release"))
if not BUILD.is_absolute():
    BUILD = ROOT / BUILD
sys.path.insert(0, str(BUILD / "python"))

COMMAND = BUILD / "bin" / "yelmora"
EXAMPLES = ROOT / "examples"
MEASURE = "Connected Tree Component"
# The test plug-ins of the build's tests: "Failing Measure", "Throwing Measure".
FAULTY_MEASURES = BUILD / "tests" / "loader-plugins" / "libloader-test-FaultyMeasures.so"


def command_values(path, *options):
    """(labels, values) as the command writes them for `path`."""
    if not COMMAND.exists():
        pytest.skip("the command is not built in %s" % BUILD)
    out = subprocess.run([str(COMMAND), "run", "--quiet", MEASURE, str(path), *options],
                         check=True, capture_output=True).stdout.decode("utf-8", "surrogateescape")
    rows = [line.split("\t") for line in out.splitlines()[1:]]
    return [label for label, _ in rows], [float(value) for _, value in rows]


def partition(values):
    """`values` as class numbers in order of first appearance: two results
    are the same partition exactly when these lists are equal."""
    classes = {}
    return [classes.setdefault(value, len(classes)) for value in values]


def random_multigraph(rng, nodes):
    """Edges between 0 .. nodes - 1 of a graph with what the measure treats
    apart: a random core with loops and parallel edges, trees and paths
    hanging off it, loose trees and isolated nodes."""
    core = max(1, nodes // 3)
    edges = [(rng.randrange(core), rng.randrange(core)) for _ in range(core)]
    edges += [(u, u) for u in rng.sample(range(core), max(1, core // 10))]
    edges += rng.sample(edges, max(1, len(edges) // 10))
    for v in range(core, nodes):
        if rng.random() < 0.85:
            edges.append((v, rng.randrange(v)))
    rng.shuffle(edges)
    return [(u, v) if rng.random() < 0.5 else (v, u) for u, v in edges]


def write_edge_list(path, nodes, edges):
    """An edge list whose node order is 0 .. nodes - 1, as the command reads it."""
    with open(path, "w") as f:
        f.writelines("n%d\n" % v for v in range(nodes))
        f.writelines("n%d n%d\n" % edge for edge in edges)


@pytest.fixture(scope="session")
def yelmora():
    import yelmora as module

    return module


@pytest.fixture
def rng():
    return random.Random(20240611)


def large_edges(nodes, seed=1):
    """An (m, 2) int64 edge array of `nodes` nodes, a random core with trees
    hanging off it, large enough for the measure to take a while."""
    import numpy

    rng = numpy.random.default_rng(seed)
    core = nodes // 2
    cycles = rng.integers(0, core, size=(core, 2))
    hanging = numpy.arange(core, nodes)
    parents = (rng.random(nodes - core) * hanging).astype(numpy.int64)
    return numpy.concatenate([cycles, numpy.stack([hanging, parents], axis=1)])
