#!/usr/bin/env python3
"""The Connected Tree Component measure done with networkx, as a yardstick for
the yelmora runner: read an edge list (same format: blanks, tabs or commas
between labels, one-label lines for lone nodes, # and % comment lines), peel
nodes of degree <= 1 again and again on the multigraph (a loop counts twice),
number the connected components of the core and of the peeled forest, shift
the forest numbers past the largest core number, and write one value per node
in input order as "node<TAB>value".

Usage: networkx_measure.py GRAPH [OUT]
"""
import re
import sys

import networkx as nx


def read_edge_list(path):
    graph = nx.MultiGraph()
    split = re.compile(r"[ \t,\r]+")
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            tokens = split.split(line.strip(" \t,\r\n"))
            if not tokens or not tokens[0] or tokens[0][0] in "#%":
                continue
            if len(tokens) == 1:
                graph.add_node(tokens[0])
            else:
                graph.add_edge(tokens[0], tokens[1])
    return graph


def measure(graph):
    core = nx.MultiGraph(graph)
    stack = [n for n, d in core.degree() if d <= 1]
    peeled = []
    while stack:
        n = stack.pop()
        if n not in core:
            continue
        neighbours = list(core.neighbors(n))
        core.remove_node(n)
        peeled.append(n)
        for m in neighbours:
            if m in core and core.degree(m) <= 1:
                stack.append(m)
    order = {n: i for i, n in enumerate(graph.nodes())}
    values = {}
    top = 0  # the forest starts above 0 even without a core
    for number, component in enumerate(
            sorted(nx.connected_components(core), key=lambda c: min(order[n] for n in c))):
        for n in component:
            values[n] = number
        top = number
    forest = graph.subgraph(peeled)
    for number, component in enumerate(
            sorted(nx.connected_components(forest), key=lambda c: min(order[n] for n in c))):
        for n in component:
            values[n] = number + top + 1
    return values


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    graph = read_edge_list(sys.argv[1])
    values = measure(graph)
    out = open(sys.argv[2], "w") if len(sys.argv) == 3 else sys.stdout
    out.write("node\tvalue\n")
    out.writelines("%s\t%g\n" % (n, values[n]) for n in graph.nodes())
    out.close()


if __name__ == "__main__":
    main()
