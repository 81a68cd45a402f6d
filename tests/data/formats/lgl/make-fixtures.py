#!/usr/bin/python3
"""Writes the LGL, adjacency-list and graph-tool fixtures of the reader tests,
each with NAME.reference: the node ids in the order the tool numbers them,
a line "--", then the edges as "u<TAB>v" lines in the tool's edge order.

Run with Debian's system interpreter, which has igraph, networkx and
graph-tool: /usr/bin/python3 tests/data/formats/lgl/make-fixtures.py
"""

import os
import re

import graph_tool
import igraph
import networkx as nx

HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = os.path.dirname(HERE)


def write_reference(path, nodes, edges):
    with open(path + ".reference", "w", encoding="utf-8") as out:
        for n in nodes:
            out.write("%s\n" % n)
        out.write("--\n")
        for u, v in edges:
            out.write("%s\t%s\n" % (u, v))


def fixed_header(path):
    # networkx writes the program and the date; fixed text keeps the files stable.
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"^#.*\n# GMT .*\n", "#make-fixtures.py\n# GMT Mon Jan  1 00:00:00 2024\n", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# A graph with a loop, parallel edges, an isolated node and non-ASCII names.
EDGES = [(0, 1), (1, 2), (2, 0), (2, 3), (3, 3), (1, 0), (4, 5)]
NAMES = ["a", "b", "c", "d", "\u00e9t\u00e9", "f", "lonely"]


def lgl():
    g = igraph.Graph(EDGES)
    g.add_vertex()
    g.vs["name"] = NAMES
    g.es["weight"] = [0.5, 1, 2, 3, 4.25, 5, 6]
    for name, kwargs in [("named", {}), ("isolates", {"isolates": True}),
                         ("unnamed", {"names": None, "weights": None})]:
        path = os.path.join(HERE, name + ".lgl")
        g.write_lgl(path, **kwargs)
        back = igraph.Graph.Read_Lgl(path, names=kwargs.get("names", "name") is not None)
        ids = back.vs["name"] if "name" in back.vs.attributes() else [str(i) for i in range(back.vcount())]
        write_reference(path, ids, [(ids[u], ids[v]) for u, v in back.get_edgelist()])


def adjlist():
    directory = os.path.join(FORMATS, "adjlist")
    g = nx.MultiGraph()
    g.add_nodes_from(NAMES)
    g.add_edges_from((NAMES[u], NAMES[v]) for u, v in EDGES)
    d = nx.DiGraph()
    d.add_edges_from([("x", "y"), ("y", "x"), ("y", "z"), ("z", "z")])
    d.add_node("w")
    for name, graph in [("multi", g), ("directed", d)]:
        path = os.path.join(directory, name + ".adjlist")
        nx.write_adjlist(graph, path)
        fixed_header(path)
        back = nx.read_adjlist(path, create_using=type(graph))
        write_reference(path, list(back.nodes()), list(back.edges()))
    path = os.path.join(directory, "multiline.adjlist")
    nx.write_multiline_adjlist(d, path)
    fixed_header(path)


def gt():
    directory = os.path.join(FORMATS, "gt")
    g = graph_tool.Graph(directed=False)
    g.add_vertex(len(NAMES))
    for u, v in EDGES:
        g.add_edge(g.vertex(u), g.vertex(v))
    name = g.new_vertex_property("string")
    for i, v in enumerate(g.vertices()):
        name[v] = NAMES[i]
    g.vertex_properties["name"] = name
    # Property maps of every other type, which the reader skips.
    types = ["bool", "int16_t", "int32_t", "int64_t", "double", "long double", "string",
             "vector<bool>", "vector<int16_t>", "vector<int32_t>", "vector<int64_t>",
             "vector<double>", "vector<long double>", "vector<string>", "python::object"]
    for i, t in enumerate(types):
        g.graph_properties["g%d" % i] = g.new_graph_property(t)
        g.edge_properties["e%d" % i] = g.new_edge_property(t)
        if t != "string":
            g.vertex_properties["v%d" % i] = g.new_vertex_property(t)
    g.edge_properties["e13"][g.edge(0, 1)] = ["x", "yy"]
    g.vertex_properties["v14"][g.vertex(2)] = {"k": [1, 2]}
    g.save(os.path.join(directory, "types.gt"))
    big = graph_tool.Graph(directed=True)
    big.add_vertex(300)  # two-byte neighbour indices
    for i in range(300):
        big.add_edge(big.vertex(i), big.vertex((i * 7 + 1) % 300))
    big.save(os.path.join(directory, "wide.gt"))
    for name, graph in [("types", g), ("wide", big)]:
        path = os.path.join(directory, name + ".gt")
        back = graph_tool.load_graph(path)
        ids = [str(int(v)) for v in back.vertices()]
        write_reference(path, ids, [(str(int(e.source())), str(int(e.target()))) for e in back.edges()])


lgl()
adjlist()
gt()
