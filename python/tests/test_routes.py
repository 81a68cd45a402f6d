"""Every input kind gives the command's answer: exact values on the examples
and on files the other tools write, the same partition on random multigraphs
rendered by networkx, igraph and graph-tool."""

import re

import numpy
import pytest

from conftest import (EXAMPLES, MEASURE, command_values, partition, random_multigraph,
                      write_edge_list)

EDGE_LIST_EXAMPLES = ["forest.txt", "two-cycles.txt", "loops-and-parallel.csv"]


def parse_edge_list(path):
    """Labels in order of first appearance and edges by label number."""
    labels, number, edges = [], {}, []

    def node(label):
        if label not in number:
            number[label] = len(labels)
            labels.append(label)
        return number[label]

    for line in open(path, encoding="utf-8"):
        tokens = [t for t in re.split(r"[ \t,\r\n]+", line.strip()) if t]
        if not tokens or tokens[0][0] in "#%":
            continue
        if len(tokens) == 1:
            node(tokens[0])
        else:
            edges.append((node(tokens[0]), node(tokens[1])))
    return labels, edges


def renderings(nodes, edges):
    """The multigraph of `edges` on nodes 0 .. nodes - 1 as each kind of input,
    with a function that turns each result into values in node order."""
    import graph_tool
    import igraph
    import networkx

    array = numpy.array(edges, dtype=numpy.int64).reshape(-1, 2)
    multigraph = networkx.MultiGraph()
    multigraph.add_nodes_from(range(nodes))
    multigraph.add_edges_from(edges)
    arcs = networkx.MultiDiGraph()
    arcs.add_nodes_from(range(nodes))
    arcs.add_edges_from(edges)
    tool = graph_tool.Graph(directed=False)
    tool.add_vertex(nodes)
    tool.add_edge_list(array)
    return {
        "array": (array, list),
        "pairs": (list(edges), list),
        "networkx MultiGraph": (multigraph, lambda r: [r[v] for v in range(nodes)]),
        "networkx MultiDiGraph": (arcs, lambda r: [r[v] for v in range(nodes)]),
        "igraph": (igraph.Graph(n=nodes, edges=edges), list),
        "graph-tool": (tool, lambda r: list(r.a)),
    }


@pytest.mark.parametrize("example", EDGE_LIST_EXAMPLES)
def test_examples_give_the_commands_values_through_every_input_kind(yelmora, example):
    path = EXAMPLES / example
    expected_labels, expected = command_values(path)
    labels, values = yelmora.run(MEASURE, path)
    assert labels == expected_labels
    assert values.dtype == numpy.float64 and list(values) == expected
    parsed_labels, edges = parse_edge_list(path)
    assert parsed_labels == expected_labels
    for kind, (graph, values_of) in renderings(len(parsed_labels), edges).items():
        n = {"n": len(parsed_labels)} if kind in ("array", "pairs") else {}
        assert values_of(yelmora.run(MEASURE, graph, **n)) == expected, kind


def test_graphml_example_through_the_file_and_through_networkx(yelmora):
    import networkx

    path = EXAMPLES / "triangle-with-tail.graphml"
    expected_labels, expected = command_values(path)
    labels, values = yelmora.run(MEASURE, str(path))
    assert (labels, list(values)) == (expected_labels, expected)
    graph = networkx.read_graphml(path)
    result = yelmora.run(MEASURE, graph)
    assert list(result) == list(graph.nodes)
    assert list(result.values()) == expected


@pytest.mark.parametrize("seed", range(6))
def test_random_multigraphs_give_the_commands_partition_in_every_rendering(
        yelmora, tmp_path, seed):
    import random

    rng = random.Random(seed)
    nodes = rng.randrange(1, 400)
    edges = random_multigraph(rng, nodes)
    write_edge_list(tmp_path / "g.txt", nodes, edges)
    _, expected = command_values(tmp_path / "g.txt")
    for kind, (graph, values_of) in renderings(nodes, edges).items():
        n = {"n": nodes} if kind in ("array", "pairs") else {}
        assert partition(values_of(yelmora.run(MEASURE, graph, **n))) == partition(expected), kind


@pytest.mark.parametrize("seed", range(3))
def test_simple_and_directed_networkx_graphs_count_what_the_command_counts(
        yelmora, tmp_path, seed):
    """A Graph keeps one edge per pair, a DiGraph one arc per ordered pair
    (u -> v and v -> u are two edges), as the same edge lists do in a file."""
    import random

    import networkx

    rng = random.Random(100 + seed)
    nodes = rng.randrange(2, 300)
    edges = random_multigraph(rng, nodes)
    for graph_type, key in ((networkx.Graph, frozenset), (networkx.DiGraph, tuple)):
        graph = graph_type()
        graph.add_nodes_from(range(nodes))
        graph.add_edges_from(edges)
        kept = list({key((u, v)): (u, v) for u, v in edges}.values())
        write_edge_list(tmp_path / "g.txt", nodes, kept)
        _, expected = command_values(tmp_path / "g.txt")
        result = yelmora.run(MEASURE, graph)
        assert partition([result[v] for v in range(nodes)]) == partition(expected), graph_type


def test_networkx_nodes_of_any_hashable_kind_keep_their_order(yelmora):
    import networkx

    graph = networkx.MultiGraph()
    graph.add_nodes_from(["lonely", (1, 2), 3.5])
    graph.add_edges_from([("a", "b"), ("b", "c"), ("c", "a"), ("c", (1, 2)), (3.5, 3.5)])
    result = yelmora.run(MEASURE, graph)
    assert list(result) == list(graph.nodes)
    number = {node: i for i, node in enumerate(graph.nodes)}
    edges = [(number[u], number[v]) for u, v in graph.edges()]
    assert list(result.values()) == list(yelmora.run(MEASURE, edges, n=len(number)))


def test_networkx_integer_nodes_are_numbered_by_node_order_not_by_value(yelmora):
    """Nodes 0 .. n-1 in order are read as their own numbers, many nodes at a
    time; the same graph with its nodes in another order (the same partition,
    numbered in that order), with neighbours held under equal keys of another
    type (True for 1, numpy integers: at the start, in the middle, or only
    far into the graph), or with edge keys in another kind of mapping, must
    give the values of its edges all the same. The graph is large enough to
    be read in two parts at once, the middle in the first and the far end in
    the second."""
    import random

    import networkx

    class KeyDict(dict):
        pass

    class KeyDictMultiGraph(networkx.MultiGraph):
        edge_key_dict_factory = KeyDict

    rng = random.Random(5)
    nodes = 40000
    edges = random_multigraph(rng, nodes)
    expected = list(yelmora.run(MEASURE, edges, n=nodes))
    shuffled = list(range(nodes))
    rng.shuffle(shuffled)
    middle = next(i for i, (u, v) in enumerate(edges) if 14000 < min(u, v) < 16000)
    late = next(i for i, (u, v) in enumerate(edges) if min(u, v) > 36000)
    renderings = {
        "in order": (networkx.MultiGraph, range(nodes), edges),
        "shuffled": (networkx.MultiGraph, shuffled, edges),
        "other keys at the start": (
            networkx.MultiGraph, range(nodes),
            [(numpy.int64(u) if i % 2 else u, True if v == 1 else v)
             for i, (u, v) in enumerate(edges)]),
        "other keys in the middle": (
            networkx.MultiGraph, range(nodes),
            [tuple(map(numpy.int64, e)) if i == middle else e for i, e in enumerate(edges)]),
        "other keys late": (
            networkx.MultiGraph, range(nodes),
            [tuple(map(numpy.int64, e)) if i == late else e for i, e in enumerate(edges)]),
        "other edge key mappings": (KeyDictMultiGraph, range(nodes), edges),
    }
    for kind, (graph_type, order, rendered) in renderings.items():
        graph = graph_type()
        graph.add_nodes_from(order)
        graph.add_edges_from(rendered)
        result = yelmora.run(MEASURE, graph)
        assert list(result) == list(order), kind
        values = [result[v] for v in range(nodes)]
        assert partition(values) == partition(expected), kind
        if order is not shuffled:
            assert values == expected, kind


def test_networkx_str_and_int_nodes_are_found_by_value(yelmora):
    """Nodes that are strs (of every width: ASCII, Latin-1, the BMP and
    beyond) and ints are numbered by value, many nodes at a time, whatever
    object a neighbour's key is: the edges written with fresh but equal
    objects, with a numpy integer far into the graph (read through Python),
    or with one node of another kind (the whole graph read through Python)
    must give the values of the same edges on node numbers."""
    import random

    import networkx

    rng = random.Random(9)
    nodes = 40000
    edges = random_multigraph(rng, nodes)
    expected = list(yelmora.run(MEASURE, edges, n=nodes))
    prefixes = ["n", "\u00f1", "\u0436", "\U0001f600"]

    def name(v):
        # A new object on every call, equal to the last one.
        if v % 5 == 0:
            return int(str(10**12 + v))
        return "".join([prefixes[v % 4], str(v)])

    late = next(i for i, (u, v) in enumerate(edges) if v % 5 == 0 and min(u, v) > 36000)
    renderings = {
        "fresh objects": ([name(v) for v in range(nodes)],
                          [(name(u), name(v)) for u, v in edges]),
        "a numpy integer late": ([name(v) for v in range(nodes)],
                                 [(name(u), numpy.int64(name(v)) if i == late else name(v))
                                  for i, (u, v) in enumerate(edges)]),
        "a tuple node": ([name(v) if v != 7 else (7, "t") for v in range(nodes)],
                         [tuple(name(x) if x != 7 else (7, "t") for x in e) for e in edges]),
    }
    for kind, (order, rendered) in renderings.items():
        graph = networkx.MultiGraph()
        graph.add_nodes_from(order)
        graph.add_edges_from(rendered)
        result = yelmora.run(MEASURE, graph)
        assert list(result) == order, kind
        assert list(result.values()) == expected, kind


def test_igraph_graphs_are_read_from_their_record_as_from_their_edge_list(
        yelmora, monkeypatch):
    """The edge ends are read in place from the graph igraph holds; the edge
    list route (taken for another C core series) must give the same values,
    also after edges are deleted, for arcs, and for a graph without edges."""
    import random

    import igraph

    class NoEdgeList(igraph.Graph):
        def get_edgelist(self):
            raise AssertionError("the edge list was built")

    rng = random.Random(11)
    nodes = 150
    edges = random_multigraph(rng, nodes)
    trimmed = igraph.Graph(n=nodes, edges=edges)
    trimmed.delete_edges(range(0, trimmed.ecount(), 7))
    graphs = [igraph.Graph(n=nodes, edges=edges), igraph.Graph(n=nodes, edges=edges,
                                                               directed=True),
              trimmed, igraph.Graph(n=4)]
    record = []
    for graph in graphs:
        record.append(yelmora.run(MEASURE, NoEdgeList(n=graph.vcount(), edges=graph.get_edgelist(),
                                                      directed=graph.is_directed())))
    monkeypatch.setattr(igraph._igraph, "__igraph_version__", "0.9.0")
    for graph, values in zip(graphs, record):
        expected = list(yelmora.run(MEASURE, graph.get_edgelist(), n=graph.vcount()))
        assert values == expected
        assert yelmora.run(MEASURE, graph) == expected


def test_networkx_subgraph_views_are_read_through_their_filters(yelmora):
    import networkx

    graph = networkx.cycle_graph(6)
    graph.add_edge(0, 10)
    view = graph.subgraph([0, 1, 2, 10])
    direct = networkx.Graph(view)
    assert yelmora.run(MEASURE, view) == yelmora.run(MEASURE, direct)


def test_filtered_graph_tool_views_measure_the_vertices_they_show(yelmora):
    import graph_tool

    graph = graph_tool.Graph(directed=False)
    graph.add_vertex(5)
    graph.add_edge_list([(0, 1), (1, 2), (2, 0), (2, 3), (3, 4)])
    hidden = graph.new_vertex_property("bool", vals=[True, True, True, False, True])
    view = graph_tool.GraphView(graph, vfilt=hidden)
    result = yelmora.run(MEASURE, view)
    assert result.value_type() == "double"
    assert list(result.fa) == list(yelmora.run(MEASURE, [(0, 1), (1, 2), (2, 0)], n=4))


@pytest.mark.parametrize("symmetric", [True, False])
def test_sparse_matrices_give_the_values_of_their_matrix_market_files(
        yelmora, tmp_path, symmetric):
    import scipy.io
    import scipy.sparse

    rng = numpy.random.default_rng(7)
    nodes = 200
    matrix = scipy.sparse.random(nodes, nodes, density=0.006, random_state=rng, format="coo")
    matrix.data[:] = 1
    if symmetric:
        matrix = (matrix + matrix.T).tocoo()
    matrix.setdiag(0)
    matrix.eliminate_zeros()
    matrix = matrix.tocoo()
    scipy.io.mmwrite(tmp_path / "m.mtx", matrix)
    written = (tmp_path / "m.mtx").read_text()
    assert ("symmetric" in written.splitlines()[0]) == symmetric
    _, expected = command_values(tmp_path / "m.mtx")
    for form in (matrix, matrix.tocsr(), scipy.sparse.csc_array(matrix)):
        assert list(yelmora.run(MEASURE, form)) == expected
