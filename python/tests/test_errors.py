"""Each kind of failure raises its own Python exception with the command's
message, and the process goes on as before."""

import os
import re
import resource
import subprocess

import numpy
import pytest

from conftest import COMMAND, FAULTY_MEASURES, MEASURE, command_values

BAD_INPUTS = {
    "edges.txt": "a b\nb c\n*Vertices 3\n",
    "graph.graphml": ('<?xml version="1.0"?>\n'
                      '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n'
                      '<graph edgedefault="undirected">\n<node id="a"/>\n'
                      '<edge source="a" target="b"/>\n</graph>\n</graphml>\n'),
    "huge.net": "*Vertices 4000000000\n",
}


@pytest.mark.parametrize("name", sorted(BAD_INPUTS))
def test_bad_input_raises_value_error_with_the_commands_message(yelmora, tmp_path, name):
    path = tmp_path / name
    path.write_text(BAD_INPUTS[name])
    if not COMMAND.exists():
        pytest.skip("the command is not built")
    failed = subprocess.run([str(COMMAND), "run", "-q", MEASURE, str(path)],
                            capture_output=True, text=True)
    assert failed.returncode == 1
    message = failed.stderr.strip().removeprefix("yelmora: error: ")
    assert message.startswith(str(path) + ":")
    # The module names its own argument where the command suggests its option.
    message = re.sub(r"--input-format, e\.g\. --input-format (\w+)",
                     r'input_format=, e.g. input_format="\1"', message)
    with pytest.raises(ValueError) as raised:
        yelmora.run(MEASURE, path)
    assert str(raised.value) == message
    assert "--" not in str(raised.value)


def test_a_missing_file_raises_value_error_naming_it(yelmora, tmp_path):
    with pytest.raises(ValueError, match=str(tmp_path / "nowhere.txt")):
        yelmora.run(MEASURE, tmp_path / "nowhere.txt")


def test_a_file_cut_short_while_read_raises_value_error_naming_it(yelmora, tmp_path):
    # A Pajek file, which is read from the start to the end on one thread,
    # past its first progress report (every 32 MiB): the cut lands while the
    # file is mapped and half read, and the rest of it then faults.
    path = tmp_path / "long.net"
    rows = "".join("%d %d\n" % (i % 99999 + 1, i % 99998 + 2) for i in range(100000)).encode()
    with open(path, "wb") as out:
        out.write(b"*Vertices 100000\n*Edges\n")
        while out.tell() < 36 << 20:
            out.write(rows)

    def cut_while_reading(phase, done, total):
        if phase == "reading" and 0 < done < total and path.stat().st_size > 4096:
            os.truncate(path, 4096)

    with pytest.raises(ValueError) as raised:
        yelmora.run(MEASURE, path, progress=cut_while_reading)
    assert str(raised.value) == "%s: the file changed while it was read" % path
    assert path.stat().st_size == 4096
    # The interpreter goes on.
    small = tmp_path / "small.txt"
    small.write_text("a b\nb c\n")
    assert yelmora.run(MEASURE, small)[0] == ["a", "b", "c"]


def test_an_unknown_measure_raises_lookup_error_listing_the_available_ones(yelmora):
    with pytest.raises(LookupError) as raised:
        yelmora.run("PageRank", [(0, 1)])
    assert str(raised.value) == ('unknown algorithm "PageRank"; available: '
                                 '"Connected Component", "Connected Tree Component"')
    with pytest.raises(LookupError, match='"conn" is ambiguous: it could be "Connected '
                                          'Component", "Connected Tree Component"'):
        yelmora.run("conn", [(0, 1)])


def command_error(*arguments):
    """The command's one error line for `yelmora run ...`, without its prefix."""
    if not COMMAND.exists():
        pytest.skip("the command is not built")
    failed = subprocess.run([str(COMMAND), "run", "-q", *arguments], capture_output=True,
                            text=True)
    assert failed.returncode == 1, failed.stderr
    return failed.stderr.strip().removeprefix("yelmora: error: ")


@pytest.mark.parametrize("query", ["PageRank", "conn", "connected"])
def test_unknown_and_ambiguous_names_raise_the_commands_message(yelmora, tmp_path, query):
    path = tmp_path / "g.txt"
    path.write_text("0 1\n")
    with pytest.raises(LookupError) as raised:
        yelmora.run(query, path)
    assert str(raised.value) == command_error(query, str(path))


def test_input_format_reads_as_the_commands_option_does(yelmora, tmp_path):
    path = tmp_path / "g.txt"
    path.write_text("0 1\n1 2\n")
    assert yelmora.input_formats() == subprocess.run(
        [str(COMMAND), "plugins", "--names=input-formats"], check=True, capture_output=True,
        text=True).stdout.split()
    labels, values = yelmora.run(MEASURE, path, input_format="edgelist")
    assert (labels, list(values)) == command_values(path, "--input-format", "edgelist")
    assert yelmora.summary(path, values, input_format="edgelist")["nodes"] == 3
    with pytest.raises(ValueError) as raised:
        yelmora.run(MEASURE, path, input_format="gml")
    assert str(raised.value) == command_error(MEASURE, str(path), "--input-format", "gml")
    with pytest.raises(ValueError, match='input_format="nothing" names no format; formats: '):
        yelmora.run(MEASURE, path, input_format="nothing")
    with pytest.raises(TypeError, match="input_format= is for graph files only"):
        yelmora.run(MEASURE, [(0, 1)], input_format="edgelist")


def test_names_match_exactly_then_by_case_prefix_and_initials(yelmora):
    edges = [(0, 1), (1, 2), (2, 0), (2, 3)]
    expected = list(yelmora.run(MEASURE, edges))
    for query in ("connected tree component", "CONNECTED T", "Connected Tree", "ctc", "CTC"):
        assert list(yelmora.run(query, edges)) == expected, query
    assert list(yelmora.run("cc", edges)) == [0, 0, 0, 0]


@pytest.fixture
def faulty(yelmora):
    if not FAULTY_MEASURES.exists():
        pytest.skip("the test plug-ins are not built")
    return str(FAULTY_MEASURES)


@pytest.mark.parametrize("measure, reason", [
    ("Failing Measure", "the test measure fails on purpose"),
    ("Throwing Measure", '"Throwing Measure" failed: an exception that is not a std::exception'),
])
def test_a_failed_measure_raises_runtime_error(yelmora, faulty, measure, reason):
    with pytest.raises(RuntimeError) as raised:
        yelmora.run(measure, numpy.array([[0, 1]]), plugin_path=faulty)
    assert str(raised.value) == '"%s" failed on the edge array: %s' % (measure, reason)


def test_a_named_plugin_folder_that_is_missing_raises_value_error(yelmora, tmp_path):
    with pytest.raises(ValueError, match="plug-in folder .*nothing does not exist"):
        yelmora.run(MEASURE, [(0, 1)], plugin_path=tmp_path / "nothing")
    (tmp_path / "empty").mkdir()
    with pytest.raises(ValueError, match="holds no plug-in"):
        yelmora.plugins(plugin_path=[tmp_path / "empty"])


def test_a_graph_of_no_known_kind_raises_type_error(yelmora):
    with pytest.raises(TypeError, match="cannot measure a dict"):
        yelmora.run(MEASURE, {0: [1]})
    with pytest.raises(TypeError, match="n= is for edge arrays"):
        yelmora.run(MEASURE, "graph.txt", n=3)


def resident_mib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * resource.getpagesize() / 2**20


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer holds freed memory in quarantine, so resident size grows")
def test_failures_leave_nothing_behind(yelmora, tmp_path, faulty):
    """Each failure below happens after the module allocated what the edges
    need (a graph, for the failing measure); repeated, a leak would add up."""
    edges = numpy.stack([numpy.arange(100_000), numpy.arange(1, 100_001)], axis=1)
    bad = edges.copy()
    bad[-1, 1] = -1
    (tmp_path / "bad.txt").write_text("a b\n" * 20_000 + "*Vertices 3\n")

    def fail_every_way():
        for call, error in ((lambda: yelmora.run(MEASURE, bad), ValueError),
                            (lambda: yelmora.run(MEASURE, tmp_path / "bad.txt"), ValueError),
                            (lambda: yelmora.run("Failing Measure", edges, plugin_path=faulty),
                             RuntimeError)):
            with pytest.raises(error):
                call()

    fail_every_way()
    before = resident_mib()
    for _ in range(30):
        fail_every_way()
    assert resident_mib() - before < 20
    assert list(yelmora.run(MEASURE, [(0, 1), (1, 2), (2, 0)])) == [0, 0, 0]


class _SmallHash:
    """Equal to no node, though its hash is that of node 0."""

    def __hash__(self):
        return 0

    def __eq__(self, other):
        return self is other

    def __repr__(self):
        return "SmallHash()"


@pytest.mark.parametrize("graph_type", ["Graph", "MultiGraph", "DiGraph", "MultiDiGraph"])
def test_a_networkx_neighbour_that_is_no_node_is_named_wherever_it_lies(yelmora, graph_type):
    """Integer nodes are read many at a time; a neighbour that is no node,
    in the first nodes or far into the graph, before or after the node in
    node order, fails with the same message as when read one by one."""
    import networkx

    for source, neighbour, shown in ((1, "x", "'x'"), (250, 1000, "1000"),
                                     (250, _SmallHash(), "SmallHash()"),
                                     (299, -1, "-1")):
        graph = getattr(networkx, graph_type)()
        graph.add_nodes_from(range(300))
        graph.add_edges_from((v, (v * 7 + 3) % 300) for v in range(300))
        graph._adj[source][neighbour] = {0: {}} if graph.is_multigraph() else {}
        with pytest.raises(ValueError) as raised:
            yelmora.run(MEASURE, graph)
        assert str(raised.value) == ("networkx graph: node %d has the neighbour %s, which is not "
                                     "a node of the graph" % (source, shown)), neighbour
        del graph._adj[source][neighbour]
        assert len(yelmora.run(MEASURE, graph)) == 300


def _import_in(interpreter, setup=""):
    """stderr and status of `import yelmora` from the build tree, in a fresh
    process of `interpreter`."""
    from conftest import BUILD

    code = setup + "import yelmora"
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    done = subprocess.run([interpreter, "-c", code], env=env, capture_output=True, text=True)
    return done.returncode, done.stderr


def test_import_without_numpy_fails_and_names_the_interpreter_built_for(yelmora):
    status, err = _import_in("/usr/bin/python3", "import sys; sys.modules['numpy'] = None\n")
    assert status != 0
    last = err.strip().splitlines()[-1]
    assert last.startswith("ImportError: yelmora needs NumPy, which /usr/bin/python3 (Python 3.")
    assert "this build of yelmora is for /usr/bin/python3 (Python 3." in last


def test_import_under_another_python3_on_path_says_which_one_it_was_built_for(yelmora):
    # The python3 that comes first on PATH (a version manager's, say) may
    # lack NumPy: the import then fails at once, and says so.
    import shutil

    other = shutil.which("python3")
    if other is None or os.path.realpath(other) == os.path.realpath("/usr/bin/python3"):
        pytest.skip("no other python3 on PATH")
    if subprocess.run([other, "-c", "import numpy"], capture_output=True).returncode == 0:
        pytest.skip("%s has NumPy" % other)
    status, err = _import_in(other)
    assert status != 0
    assert "this build of yelmora is for /usr/bin/python3" in err.strip().splitlines()[-1]
