#!/usr/bin/python3
"""Writes the format fixtures under tests/data/formats/ and their manifest.

Run with Debian's system interpreter, which has the graph libraries:

    /usr/bin/python3 scripts/make-format-fixtures.py

A few small graphs that exercise the measure (a core with cycles and trees
hanging off it, a bridge between two cores, isolated nodes, several
components, a multigraph with loops and parallel edges, names with a blank
and non-ASCII letters) are written the way networkx, igraph, graph-tool,
scipy and pandas write them by default, in the SNAP and KONECT styles, and
compressed. Every file comes with a row of manifest.tsv:

    file  reference  expect  options

`reference` is an edge list (or, where a label holds a blank, a plain
GraphML file) of the same graph with the labels that fixture gives its
nodes: the names, or the integer ids a tool wrote instead. `expect` is
`partition` (the command's classes on the fixture equal its classes on the
reference) or `refused` (exit status 1, one error line, no output).
`options` are extra command options, blank-separated, or empty.

The output is deterministic: fixed seeds, and the dates and versions some
tools write are replaced by fixed text. Files already there are rewritten.

A few fixtures are written by the newer networkx of the `python3` first on
PATH (network-text drawings, node-link data with "edges"), with a fixed
hash seed, and by Graphviz (`dot`, `gv2gml`). Fixtures under hand/ are
written by hand from each format's documentation, where no Debian package
writes the kind.
"""

import bz2
import gzip
import io
import json
import os
import random
import re
import subprocess
import sys

import graph_tool
import igraph
import networkx as nx
import numpy
import pandas
import scipy.io
import scipy.sparse

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "formats")

# --------------------------------------------------------------------------
# The graphs. Each is a list of node names (in id order) and a list of edges
# as pairs of names; the order of both is what integer-id formats number.


def core_graph():
    """Two cores joined by a path, trees hanging off both, a cycle with a
    tail, a tree alone, an edge alone and isolated nodes: 48 nodes."""
    rng = random.Random(20240611)
    nodes, edges = [], []

    def add(name):
        nodes.append(name)
        return name

    # Core 1: two cycles a1..a5 and a5..a8 sharing a5, and a chord.
    a = [add("a%d" % i) for i in range(1, 9)]
    edges += [(a[i], a[i + 1]) for i in range(4)] + [(a[4], a[0])]
    edges += [(a[4], a[5]), (a[5], a[6]), (a[6], a[7]), (a[7], a[4]), (a[1], a[3])]
    # Core 2: a triangle and a square sharing an edge.
    b = [add("b%d" % i) for i in range(1, 6)]
    edges += [(b[0], b[1]), (b[1], b[2]), (b[2], b[0]), (b[1], b[3]), (b[3], b[4]), (b[4], b[2])]
    # A path p1-p2-p3 bridges the cores; it is in no cycle.
    p = [add("p%d" % i) for i in range(1, 4)]
    edges += [(a[2], p[0]), (p[0], p[1]), (p[1], p[2]), (p[2], b[0])]
    # Random trees hang off core nodes (t1.. in order of creation).
    count = 0
    for root in [a[0], a[6], b[3], p[1]]:
        tree = [root]
        for _ in range(rng.randint(3, 5)):
            count += 1
            leaf = add("t%d" % count)
            edges.append((rng.choice(tree), leaf))
            tree.append(leaf)
    # A cycle with a tail, alone.
    c = [add("c%d" % i) for i in range(1, 6)]
    edges += [(c[0], c[1]), (c[1], c[2]), (c[2], c[0]), (c[2], c[3]), (c[3], c[4])]
    # A tree alone, an edge alone, isolated nodes.
    f = [add("f%d" % i) for i in range(1, 8)]
    for i in range(1, len(f)):
        edges.append((f[rng.randrange(i)], f[i]))
    edges.append((add("e1"), add("e2")))
    for i in range(1, 4):
        add("i%d" % i)
    while len(nodes) < 48:
        count += 1
        leaf = add("t%d" % count)
        edges.append((rng.choice(c), leaf))
    return nodes, edges


def names_graph():
    """Names that formats must quote or escape: a blank, non-ASCII letters,
    XML and GML specials. 20 nodes: a core, trees and an isolated node."""
    nodes = [
        "a1", "new york", "zo\u00eb", "\u0141\u00f3d\u017a", "a&b", "<x>", "t1", "t2",
        "t3", "t4", "\u65e5\u672c", "t6", "c1", "c2", "c3", "c4", "f1", "f2", "f3", "i1",
    ]
    edges = [
        ("a1", "new york"), ("new york", "zo\u00eb"), ("zo\u00eb", "a1"),
        ("zo\u00eb", "\u0141\u00f3d\u017a"), ("\u0141\u00f3d\u017a", "a&b"), ("a&b", "zo\u00eb"),
        ("a1", "<x>"), ("<x>", "t1"), ("<x>", "t2"), ("a&b", "t3"), ("t3", "t4"),
        ("t3", "\u65e5\u672c"), ("new york", "t6"),
        ("c1", "c2"), ("c2", "c3"), ("c3", "c4"), ("c4", "c1"),
        ("f1", "f2"), ("f2", "f3"),
    ]
    return nodes, edges


def multi_graph():
    """A multigraph: parallel edges close cycles of two, loops sit on tree
    nodes and on a node alone. 22 nodes."""
    nodes = ["m%d" % i for i in range(1, 23)]
    n = {i: "m%d" % i for i in range(1, 23)}
    edges = [
        # A triangle with a doubled edge and trees.
        (n[1], n[2]), (n[2], n[3]), (n[3], n[1]), (n[1], n[2]),
        (n[3], n[4]), (n[4], n[5]), (n[4], n[6]),
        # A path whose middle edge is doubled: a cycle of two.
        (n[7], n[8]), (n[8], n[9]), (n[8], n[9]), (n[9], n[10]),
        # A tree with a loop on a leaf and one on an inner node.
        (n[11], n[12]), (n[12], n[13]), (n[13], n[13]), (n[12], n[14]), (n[14], n[14]),
        # A node alone with a loop, a node alone, a tripled edge alone.
        (n[15], n[15]), (n[17], n[18]), (n[17], n[18]), (n[18], n[17]),
        # A square with a loop on a corner and a tail.
        (n[19], n[20]), (n[20], n[21]), (n[21], n[22]), (n[22], n[19]), (n[19], n[19]),
        (n[22], n[5]),
    ]
    return nodes, edges


GRAPHS = {"core": core_graph(), "names": names_graph(), "multi": multi_graph()}

# --------------------------------------------------------------------------
# Output helpers.

manifest = []  # (file, reference, expect, options)
references = set()


def path(name):
    full = os.path.join(ROOT, name)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full


def fixed(text):
    """Replaces the dates and versions tools write by fixed text."""
    text = re.sub(r"Creator \"igraph version [^\"]*\"", 'Creator "igraph"', text)
    text = re.sub(r"Creator \"igraph[^\"]*\"", 'Creator "igraph"', text)
    text = re.sub(r"Created by igraph [0-9][^ ]*", "Created by igraph", text)
    text = re.sub(r'lastmodifieddate="[^"]*"', 'lastmodifieddate="2024-01-01"', text)
    text = re.sub(r"<creator>NetworkX [^<]*</creator>", "<creator>NetworkX</creator>", text)
    text = re.sub(r"graph-tool version [0-9][^ \"<>]*( \([^)]*\))?", "graph-tool", text)
    text = re.sub(r"graph_tool version [0-9][^ \"<>]*( \([^)]*\))?", "graph_tool", text)
    return text


def rewrite(name):
    """Applies fixed() to a text fixture in place."""
    full = path(name)
    with open(full, "rb") as f:
        data = f.read()
    text = data.decode("utf-8")
    with open(full, "wb") as f:
        f.write(fixed(text).encode("utf-8"))


def reference(graph, scheme="names", isolated=True, base=0, prefix="", doubled=False):
    """The reference of `graph` with nodes named by `scheme`: "names", or
    "ids" numbered from `base` in node order after `prefix` (GraphML's n0,
    n1 ...). Without `isolated`, the nodes without edges are left out, as
    formats that list only edges do. With `doubled`, every edge is there in
    both directions, as a general Matrix Market file of a symmetric
    adjacency stores it: each stored entry is an edge of its own."""
    nodes, edges = GRAPHS[graph]
    if doubled:
        edges = [e for u, v in edges for e in ((u, v), (v, u))]
    if scheme == "names":
        label = {v: v for v in nodes}
        stem = graph
    else:
        label = {v: "%s%d" % (prefix, i + base) for i, v in enumerate(nodes)}
        stem = "%s.ids-%s%d" % (graph, prefix, base)
    if not isolated:
        stem += ".no-isolated"
    if doubled:
        stem += ".doubled"
    touched = {v for e in edges for v in e}
    listed = [v for v in nodes if isolated or v in touched]
    if any(" " in label[v] or "\t" in label[v] for v in listed):
        name = "reference/%s.graphml" % stem
        if name not in references:
            with open(path(name), "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
                f.write('<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n')
                f.write('  <graph edgedefault="undirected">\n')
                for v in listed:
                    f.write('    <node id="%s"/>\n' % xml_escape(label[v]))
                for u, v in edges:
                    f.write('    <edge source="%s" target="%s"/>\n'
                            % (xml_escape(label[u]), xml_escape(label[v])))
                f.write("  </graph>\n</graphml>\n")
    else:
        name = "reference/%s.edges" % stem
        if name not in references:
            with open(path(name), "w", encoding="utf-8") as f:
                f.write("# %s: nodes in id order (isolated ones alone), then edges\n" % graph)
                for v in listed:
                    f.write(label[v] + "\n")
                for u, v in edges:
                    f.write("%s %s\n" % (label[u], label[v]))
    references.add(name)
    return name


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace(
        '"', "&quot;")


def row(name, ref, expect="partition", options=""):
    manifest.append((name, ref, expect, options))


# --------------------------------------------------------------------------
# networkx


def fix_adjlist_header(name):
    """write_adjlist starts with the command line and the time; both become
    fixed text of the same shape."""
    full = path(name)
    with open(full, encoding="utf-8") as f:
        lines = f.readlines()
    assert lines[0].startswith("#") and lines[1].startswith("# GMT ")
    lines[0] = "#make-format-fixtures.py\n"
    lines[1] = "# GMT Mon Jan  1 00:00:00 2024\n"
    with open(full, "w", encoding="utf-8") as f:
        f.writelines(lines)


def nx_graph(graph, multi=False, directed=False):
    nodes, edges = GRAPHS[graph]
    g = (nx.MultiDiGraph() if directed else nx.MultiGraph()) if multi else (
        nx.DiGraph() if directed else nx.Graph())
    g.add_nodes_from(nodes)
    rng = random.Random(7)
    for u, v in edges:
        g.add_edge(u, v, weight=rng.randint(1, 9))
    return g


def write_networkx():
    g = nx_graph("core")
    nx.write_graphml(g, path("networkx/core.graphml"))
    row("networkx/core.graphml", reference("core"))
    nx.write_gml(g, path("networkx/core.gml"))
    row("networkx/core.gml", reference("core"))
    nx.write_gexf(g, path("networkx/core.gexf"))
    rewrite("networkx/core.gexf")
    row("networkx/core.gexf", reference("core"))
    nx.write_pajek(g, path("networkx/core.net"))
    row("networkx/core.net", reference("core"))
    nx.write_adjlist(g, path("networkx/core.adjlist"))
    fix_adjlist_header("networkx/core.adjlist")
    row("networkx/core.adjlist", reference("core"))
    nx.write_edgelist(g, path("networkx/core.edgelist"))
    row("networkx/core.edgelist", reference("core", isolated=False))
    nx.write_weighted_edgelist(g, path("networkx/core.weighted.edgelist"))
    row("networkx/core.weighted.edgelist", reference("core", isolated=False))
    # Directed: the measure ignores directions.
    d = nx_graph("core", directed=True)
    nx.write_graphml(d, path("networkx/core.directed.graphml"))
    row("networkx/core.directed.graphml", reference("core"))

    n = nx_graph("names")
    nx.write_graphml(n, path("networkx/names.graphml"))
    row("networkx/names.graphml", reference("names"))
    nx.write_gml(n, path("networkx/names.gml"))
    row("networkx/names.gml", reference("names"))
    nx.write_gexf(n, path("networkx/names.gexf"))
    rewrite("networkx/names.gexf")
    row("networkx/names.gexf", reference("names"))
    # Pajek quotes a label that holds a blank.
    nx.write_pajek(n, path("networkx/names.net"))
    row("networkx/names.net", reference("names"))

    m = nx_graph("multi", multi=True)
    nx.write_graphml(m, path("networkx/multi.graphml"))
    row("networkx/multi.graphml", reference("multi"))
    nx.write_gml(m, path("networkx/multi.gml"))
    row("networkx/multi.gml", reference("multi"))
    nx.write_gexf(m, path("networkx/multi.gexf"))
    rewrite("networkx/multi.gexf")
    row("networkx/multi.gexf", reference("multi"))
    nx.write_pajek(m, path("networkx/multi.net"))
    row("networkx/multi.net", reference("multi"))
    nx.write_adjlist(m, path("networkx/multi.adjlist"))
    fix_adjlist_header("networkx/multi.adjlist")
    row("networkx/multi.adjlist", reference("multi"))
    nx.write_edgelist(m, path("networkx/multi.edgelist"))
    row("networkx/multi.edgelist", reference("multi", isolated=False))
    # node-link JSON ("links") and Cytoscape JSON.
    with open(path("networkx/core.node-link.json"), "w") as f:
        json.dump(nx.node_link_data(g), f, sort_keys=True)
    row("networkx/core.node-link.json", reference("core"))
    with open(path("networkx/multi.node-link.json"), "w") as f:
        json.dump(nx.node_link_data(m), f, sort_keys=True)
    row("networkx/multi.node-link.json", reference("multi"))
    with open(path("networkx/names.cyjs"), "w", encoding="utf-8") as f:
        json.dump(nx.cytoscape_data(nx_graph("names")), f, sort_keys=True)
    row("networkx/names.cyjs", reference("names"))
    # networkx 3.6 writes "edges" where 2.8 wrote "links".
    text = subprocess.run(
        ["python3", "-c", "import networkx as nx, json, sys; g = nx.read_graphml(sys.argv[1]); "
         "json.dump(nx.node_link_data(g), sys.stdout, sort_keys=True)",
         path("networkx/core.graphml")],
        check=True, stdout=subprocess.PIPE, env=dict(os.environ, PYENV_VERSION="", PYTHONHASHSEED="0")).stdout
    with open(path("networkx/core.node-link-edges.json"), "wb") as f:
        f.write(text)
    row("networkx/core.node-link-edges.json", reference("core"))


# --------------------------------------------------------------------------
# igraph


def ig_graph(graph):
    nodes, edges = GRAPHS[graph]
    index = {v: i for i, v in enumerate(nodes)}
    g = igraph.Graph(n=len(nodes), edges=[(index[u], index[v]) for u, v in edges])
    g.vs["name"] = nodes
    return g


def write_igraph():
    g = ig_graph("core")
    g.write_graphml(path("igraph/core.graphml"))
    rewrite("igraph/core.graphml")
    row("igraph/core.graphml", reference("core"))
    row("igraph/core.graphml", reference("core", "ids", prefix="n"), options="--label-attribute id")
    g.write_gml(path("igraph/core.gml"))
    rewrite("igraph/core.gml")
    # igraph keeps the names in a `name` key, not GML's `label`: it names
    # the nodes when no node has a label.
    row("igraph/core.gml", reference("core"))
    row("igraph/core.gml", reference("core", "ids"), options="--label-attribute id")
    row("igraph/core.gml", reference("core"), options="--label-attribute name")
    # igraph's Pajek writer keeps no names: the vertices are 1, 2 ...
    g.write_pajek(path("igraph/core.net"))
    row("igraph/core.net", reference("core", "ids", base=1))
    g.write_lgl(path("igraph/core.lgl"), weights=None)
    row("igraph/core.lgl", reference("core"))
    g.write_dot(path("igraph/core.dot"))
    rewrite("igraph/core.dot")
    row("igraph/core.dot", reference("core", "ids"))
    row("igraph/core.dot", reference("core"), options="--label-attribute name")
    g.write_edgelist(path("igraph/core.edgelist.txt"))
    row("igraph/core.edgelist.txt", reference("core", "ids", isolated=False))
    g.write_ncol(path("igraph/core.ncol"), weights=None)
    row("igraph/core.ncol", reference("core", isolated=False))

    u = ig_graph("core")
    del u.vs["name"]
    u.write_lgl(path("igraph/core.unnamed.lgl"), names=None, weights=None)
    row("igraph/core.unnamed.lgl", reference("core", "ids"))
    u.write_graphml(path("igraph/core.unnamed.graphml"))
    rewrite("igraph/core.unnamed.graphml")
    row("igraph/core.unnamed.graphml", reference("core", "ids", prefix="n"))

    n = ig_graph("names")
    n.write_graphml(path("igraph/names.graphml"))
    rewrite("igraph/names.graphml")
    row("igraph/names.graphml", reference("names"))
    n.write_gml(path("igraph/names.gml"))
    rewrite("igraph/names.gml")
    row("igraph/names.gml", reference("names"), options="--label-attribute name")

    m = ig_graph("multi")
    m.write_graphml(path("igraph/multi.graphml"))
    rewrite("igraph/multi.graphml")
    row("igraph/multi.graphml", reference("multi"))
    m.write_gml(path("igraph/multi.gml"))
    rewrite("igraph/multi.gml")
    row("igraph/multi.gml", reference("multi"))
    m.write_pajek(path("igraph/multi.net"))
    row("igraph/multi.net", reference("multi", "ids", base=1))
    m.write_edgelist(path("igraph/multi.edgelist.txt"))
    row("igraph/multi.edgelist.txt", reference("multi", "ids", isolated=False))


# --------------------------------------------------------------------------
# graph-tool


def gt_graph(graph, names=True):
    nodes, edges = GRAPHS[graph]
    index = {v: i for i, v in enumerate(nodes)}
    g = graph_tool.Graph(directed=False)
    g.add_vertex(len(nodes))
    g.add_edge_list([(index[u], index[v]) for u, v in edges])
    if names:
        name = g.new_vertex_property("string")
        for i, v in enumerate(nodes):
            name[g.vertex(i)] = v
        g.vertex_properties["name"] = name
    return g


def write_graph_tool():
    g = gt_graph("core")
    for extension in ["graphml", "gml", "dot"]:
        name = "graph-tool/core." + extension
        g.save(path(name))
        rewrite(name)
    # graph-tool names its nodes n0, n1 ... and keeps `name` as a property.
    row("graph-tool/core.graphml", reference("core"))
    row("graph-tool/core.gml", reference("core"))
    row("graph-tool/core.gml", reference("core", "ids"), options="--label-attribute id")
    row("graph-tool/core.dot", reference("core", "ids"))
    row("graph-tool/core.dot", reference("core"), options="--label-attribute name")
    g.save(path("graph-tool/core.gt"))
    row("graph-tool/core.gt", reference("core"))
    u = gt_graph("core", names=False)
    u.save(path("graph-tool/core.unnamed.gt"))
    row("graph-tool/core.unnamed.gt", reference("core", "ids"))
    m = gt_graph("multi")
    m.save(path("graph-tool/multi.gt"))
    row("graph-tool/multi.gt", reference("multi"))
    m.save(path("graph-tool/multi.graphml"))
    rewrite("graph-tool/multi.graphml")
    row("graph-tool/multi.graphml", reference("multi"))


# --------------------------------------------------------------------------
# scipy: the adjacency matrix, numbered from 1.


def write_scipy():
    nodes, edges = GRAPHS["core"]
    index = {v: i for i, v in enumerate(nodes)}
    n = len(nodes)
    rows = [index[u] for u, v in edges]
    cols = [index[v] for u, v in edges]
    upper = scipy.sparse.coo_matrix((numpy.ones(len(edges)), (rows, cols)), shape=(n, n))
    adjacency = (upper + upper.T).tocoo()
    # mmwrite finds the matrix symmetric and writes its lower triangle.
    scipy.io.mmwrite(path("scipy/core.mtx"), adjacency)
    row("scipy/core.mtx", reference("core", "ids", base=1))
    scipy.io.mmwrite(path("scipy/core.general.mtx"), adjacency, symmetry="general")
    row("scipy/core.general.mtx", reference("core", "ids", base=1, doubled=True))
    pattern = scipy.sparse.coo_matrix((numpy.ones(len(edges), dtype=numpy.int64),
                                       (rows, cols)), shape=(n, n))
    scipy.io.mmwrite(path("scipy/core.integer.mtx"), pattern, field="integer")
    row("scipy/core.integer.mtx", reference("core", "ids", base=1))
    scipy.io.mmwrite(path("scipy/core.pattern.mtx"), pattern, field="pattern")
    row("scipy/core.pattern.mtx", reference("core", "ids", base=1))


# --------------------------------------------------------------------------
# pandas: edge tables.


def write_pandas():
    nodes, edges = GRAPHS["core"]
    rng = random.Random(11)
    frame = pandas.DataFrame({
        "source": [u for u, v in edges],
        "target": [v for u, v in edges],
        "weight": [rng.randint(1, 9) for _ in edges],
    })
    frame.to_csv(path("pandas/core.index.csv"))
    row("pandas/core.index.csv", reference("core", isolated=False))
    frame.to_csv(path("pandas/core.csv"), index=False)
    row("pandas/core.csv", reference("core", isolated=False))
    frame.rename(columns={"source": "from", "target": "to"}).to_csv(
        path("pandas/core.from-to.csv"), index=False)
    row("pandas/core.from-to.csv", reference("core", isolated=False))
    frame.to_csv(path("pandas/core.tsv"), sep="\t", index=False)
    row("pandas/core.tsv", reference("core", isolated=False))
    # The weight first: the ends are named by --columns.
    frame[["weight", "source", "target"]].to_csv(path("pandas/core.weight-first.csv"),
                                                 index=False)
    row("pandas/core.weight-first.csv", reference("core", isolated=False),
        options="--columns source,target")


# --------------------------------------------------------------------------
# Tables that only their shape tells apart, and the kinds read since edge
# lists stopped being what all unclaimed text is read as.


def write_shapes():
    nodes, edges = GRAPHS["names"]
    rng = random.Random(13)
    frame = pandas.DataFrame({
        "source": [u for u, v in edges],
        "target": [v for u, v in edges],
        "weight": [rng.randint(1, 9) for _ in edges],
    })
    # Labels with blanks in a tab-separated table, with and without the index.
    frame.to_csv(path("pandas/names.tsv"), sep="\t", index=False)
    row("pandas/names.tsv", reference("names", isolated=False))
    frame.to_csv(path("pandas/names.index.tsv"), sep="\t")
    row("pandas/names.index.tsv", reference("names", isolated=False))
    # European spreadsheets: ';' between fields, with and without a BOM.
    frame.to_csv(path("pandas/names.semicolon.csv"), sep=";", index=False)
    row("pandas/names.semicolon.csv", reference("names", isolated=False))
    frame.to_csv(path("pandas/names.semicolon-bom.csv"), sep=";", index=False,
                 encoding="utf-8-sig")
    row("pandas/names.semicolon-bom.csv", reference("names", isolated=False))
    # Spreadsheet "Unicode text": UTF-16 with a BOM, plain and gzipped.
    frame.to_csv(path("pandas/names.utf16.txt"), sep="\t", index=False, encoding="utf-16")
    row("pandas/names.utf16.txt", reference("names", isolated=False))
    with open(path("pandas/names.utf16.txt"), "rb") as f:
        utf16 = f.read()
    with open(path("compressed/names.utf16.txt.gz"), "wb") as f:
        f.write(gzip.compress(utf16, mtime=0))
    row("compressed/names.utf16.txt.gz", reference("names", isolated=False))

    # Hand-written (no Debian package writes them): R's write.table default
    # (blanks between quoted fields, \" inside, row names under a header one
    # field shorter), CR-only line ends, comments after the fields.
    with open(path("hand/names.write-table.txt"), "w", encoding="utf-8") as f:
        f.write('"source" "target" "weight"\n')
        for i, (u, v) in enumerate(edges):
            f.write('"%d" "%s" "%s" %d\n' % (i + 1, u.replace('"', '\\"'), v.replace('"', '\\"'),
                                              frame["weight"][i]))
    row("hand/names.write-table.txt", reference("names", isolated=False))
    core_nodes, core_edges = GRAPHS["core"]
    with open(path("hand/core.cr.txt"), "wb") as f:
        f.write("".join("%s %s\r" % e for e in core_edges).encode("utf-8"))
    row("hand/core.cr.txt", reference("core", isolated=False))
    with open(path("hand/core.comments.txt"), "w", encoding="utf-8") as f:
        for i, (u, v) in enumerate(core_edges):
            f.write("%s %s # edge %d\n" % (u, v, i))
    row("hand/core.comments.txt", reference("core", isolated=False))
    # Rows of different lengths: refused, not read as edges.
    with open(path("hostile/ragged.txt"), "w") as f:
        f.write("a b\nb c\nc d e\n")
    row("hostile/ragged.txt", "", "refused")

    # networkx (Debian's and 3.6 alike write these).
    g = nx_graph("core")
    nx.write_multiline_adjlist(g, path("networkx/core.multiline-adjlist"))
    fix_adjlist_header("networkx/core.multiline-adjlist")
    row("networkx/core.multiline-adjlist", reference("core"))
    m = nx_graph("multi", multi=True)
    nx.write_multiline_adjlist(m, path("networkx/multi.multiline-adjlist"), delimiter=" ")
    fix_adjlist_header("networkx/multi.multiline-adjlist")
    row("networkx/multi.multiline-adjlist", reference("multi"))
    ids = nx.convert_node_labels_to_integers(nx.Graph(g))
    nx.write_graph6(ids, path("networkx/core.g6"))
    row("networkx/core.g6", reference("core", "ids"))
    nx.write_sparse6(nx.convert_node_labels_to_integers(m), path("networkx/multi.s6"))
    row("networkx/multi.s6", reference("multi", "ids"))
    nx.write_sparse6(ids, path("networkx/core.s6"), header=False)
    row("networkx/core.s6", reference("core", "ids"))
    # Not graph files: refused by name.
    with open(path("hostile/core.pickle"), "wb") as f:
        __import__("pickle").dump(g, f, protocol=4)
    row("hostile/core.pickle", "", "refused")
    numpy.savez(path("hostile/core.npz"), adjacency=nx.to_numpy_array(ids))
    row("hostile/core.npz", "", "refused")
    text = subprocess.run(
        ["python3", "-c", "import networkx as nx, sys; g = nx.read_edgelist(sys.argv[1]); "
         "nx.write_network_text(g, path=sys.stdout, ascii_only=False)",
         path("reference/core.no-isolated.edges")],
        check=True, stdout=subprocess.PIPE, env=dict(os.environ, PYENV_VERSION="", PYTHONHASHSEED="0")).stdout
    with open(path("hostile/core.network-text.txt"), "wb") as f:
        f.write(text)
    row("hostile/core.network-text.txt", "", "refused")
    for kind in ("plain", "json"):
        name = "hostile/core.dot-%s.txt" % kind
        with open(path(name), "wb") as f:
            f.write(subprocess.run(["dot", "-T" + kind, path("igraph/core.dot")], check=True,
                                   stdout=subprocess.PIPE).stdout)
        row(name, "", "refused")

    # Graphviz gv2gml keeps the names in a `name` key.
    dot = "graph core {\n%s%s}\n" % (
        "".join('  "%s";\n' % v for v in core_nodes),
        "".join('  "%s" -- "%s";\n' % e for e in core_edges))
    with open(path("graphviz/core.gv2gml.gml"), "wb") as f:
        f.write(subprocess.run(["gv2gml"], input=dot.encode(), check=True,
                               stdout=subprocess.PIPE).stdout)
    row("graphviz/core.gv2gml.gml", reference("core"))

    # igraph: DIMACS, LEDA and adjacency matrices.
    ig = ig_graph("core")
    ig.es["capacity"] = [1] * ig.ecount()
    ig.write_dimacs(path("igraph/core.dimacs"), source=0, target=1, capacity="capacity")
    rewrite("igraph/core.dimacs")
    row("igraph/core.dimacs", reference("core", "ids", base=1))
    ig.write_leda(path("igraph/core.gw"), names="name", weights=None)
    row("igraph/core.gw", reference("core"))
    igraph.Graph(n=len(core_nodes), edges=ig.get_edgelist()).write_leda(
        path("igraph/core.unnamed.gw"), names=None, weights=None)
    row("igraph/core.unnamed.gw", reference("core", "ids", base=1))
    ig.write_adjacency(path("igraph/core.adjacency.txt"))
    row("igraph/core.adjacency.txt", "", "refused")
    row("igraph/core.adjacency.txt", reference("core", "ids"), options="--input-format adjmatrix")
    numpy.savetxt(path("numpy/core.adjacency.txt"), nx.to_numpy_array(ids))
    row("numpy/core.adjacency.txt", "", "refused")
    row("numpy/core.adjacency.txt", reference("core", "ids"), options="--input-format adjmatrix")

    # pandas to_csv of a labelled adjacency matrix: read by its shape.
    nx.to_pandas_adjacency(nx_graph("names")).to_csv(path("pandas/names.adjacency.csv"))
    row("pandas/names.adjacency.csv", reference("names"))

    # Hand-written from each format's documentation: no Debian package
    # writes SIF, TGF or METIS.
    index = {v: i for i, v in enumerate(core_nodes)}
    touched = {v for e in core_edges for v in e}
    with open(path("hand/core.sif"), "w", encoding="utf-8") as f:
        by_source = {}
        for u, v in core_edges:
            by_source.setdefault(u, []).append(v)
        for u in core_nodes:
            if u in by_source:
                f.write("%s pp %s\n" % (u, " ".join(by_source[u])))
            elif u not in touched:
                f.write("%s\n" % u)
    row("hand/core.sif", reference("core"))
    with open(path("hand/core.tgf"), "w", encoding="utf-8") as f:
        for i, v in enumerate(core_nodes):
            f.write("%d %s\n" % (i + 1, v))
        f.write("#\n")
        for u, v in core_edges:
            f.write("%d %d\n" % (index[u] + 1, index[v] + 1))
    row("hand/core.tgf", reference("core"))
    simple = nx.Graph(ids)
    with open(path("hand/core.metis"), "w", encoding="utf-8") as f:
        f.write("%% the core graph, nodes from 1\n%d %d\n" % (simple.number_of_nodes(),
                                                          simple.number_of_edges()))
        for v in range(simple.number_of_nodes()):
            f.write(" ".join(str(w + 1) for w in sorted(simple[v])) + "\n")
    row("hand/core.metis", reference("core", "ids", base=1))


# --------------------------------------------------------------------------
# SNAP and KONECT styles: integer ids from 1, comment headers.


def write_styles():
    nodes, edges = GRAPHS["core"]
    index = {v: i + 1 for i, v in enumerate(nodes)}
    touched = {v for e in edges for v in e}
    with open(path("snap/core.txt"), "w") as f:
        f.write("# Undirected graph: core.txt\n")
        f.write("# A core with cycles and trees hanging off it\n")
        f.write("# Nodes: %d Edges: %d\n" % (len(touched), len(edges)))
        f.write("# FromNodeId\tToNodeId\n")
        for u, v in edges:
            f.write("%d\t%d\n" % (index[u], index[v]))
    row("snap/core.txt", reference("core", "ids", isolated=False, base=1))
    with open(path("konect/out.core"), "w") as f:
        f.write("% sym unweighted\n")
        f.write("%% %d %d %d\n" % (len(edges), len(nodes), len(nodes)))
        for u, v in edges:
            f.write("%d %d\n" % (index[u], index[v]))
    row("konect/out.core", reference("core", "ids", isolated=False, base=1))


# --------------------------------------------------------------------------
# Compression of an edge list and of a GraphML file.


def write_compressed():
    with open(path("networkx/core.edgelist"), "rb") as f:
        edgelist = f.read()
    with open(path("networkx/core.graphml"), "rb") as f:
        graphml = f.read()
    for stem, data, ref in [("core.edgelist.txt", edgelist, reference("core", isolated=False)),
                            ("core.graphml", graphml, reference("core"))]:
        packed = {
            "gz": gzip.compress(data, mtime=0),
            "bz2": bz2.compress(data),
            "xz": __import__("lzma").compress(data),
            "zst": subprocess.run(["zstd", "-q", "-c", "-19"], input=data, check=True,
                                  stdout=subprocess.PIPE).stdout,
        }
        for suffix, bytes_ in packed.items():
            name = "compressed/%s.%s" % (stem, suffix)
            with open(path(name), "wb") as f:
                f.write(bytes_)
            row(name, ref)
    # A compressed file cut short: an error, not a partial graph.
    name = "hostile/core.graphml.gz-truncated.gz"
    with open(path(name), "wb") as f:
        f.write(gzip.compress(graphml, mtime=0)[:200])
    row(name, "", "refused")


# --------------------------------------------------------------------------
# Files that are not graphs.


def write_hostile():
    rng = random.Random(3)
    with open(path("hostile/image.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06"
                + bytes(rng.randrange(256) for _ in range(200)))
    row("hostile/image.png", "", "refused")
    with open(path("hostile/random.bin"), "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(1024)))
    row("hostile/random.bin", "", "refused")
    with open(path("hostile/random.xyz"), "wb") as f:
        f.write(b"\x00\x01" + bytes(rng.randrange(256) for _ in range(700)))
    row("hostile/random.xyz", "", "refused")
    with open(path("hostile/page.html"), "w") as f:
        f.write("<!DOCTYPE html>\n<html>\n<head><title>graph</title></head>\n"
                "<body><p>a1 a2</p><p>a2 a3</p></body>\n</html>\n")
    row("hostile/page.html", "", "refused")
    with open(path("hostile/data.json"), "w") as f:
        f.write('{"nodes": ["a1", "a2"], "edges": [["a1", "a2"]]}\n')
    row("hostile/data.json", "", "refused")
    # A graph-tool file cut after its header.
    with open(path("graph-tool/core.gt"), "rb") as f:
        gt = f.read()
    with open(path("hostile/core-truncated.gt"), "wb") as f:
        f.write(gt[:40])
    row("hostile/core-truncated.gt", "", "refused")


def main():
    tests = os.path.dirname(os.path.dirname(ROOT))
    if not os.path.isdir(tests):
        sys.exit("not in a checkout: %s is missing" % os.path.normpath(tests))
    write_networkx()
    write_igraph()
    write_graph_tool()
    write_scipy()
    write_pandas()
    write_styles()
    write_compressed()
    write_hostile()
    write_shapes()
    with open(path("manifest.tsv"), "w") as f:
        f.write("# file\treference\texpect\toptions (written by scripts/make-format-fixtures.py)\n")
        for entry in manifest:
            f.write("\t".join(entry) + "\n")
    print("%d fixtures, %d references in %s" % (len(manifest), len(references),
                                                os.path.normpath(ROOT)))


if __name__ == "__main__":
    main()
