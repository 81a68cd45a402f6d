#!/usr/bin/python3
"""Times the ways to the Connected Tree Component values in Python on one
graph, in one process, alternating, and prints the median of each with the
ratios the module is judged by:

- yelmora.run on an (m, 2) int64 NumPy array, from the call to the returned
  array, against the framework's own build of the same graph from the same
  edges plus the plug-in's run (yelmora_reference, the same plug-in library
  in the same process);
- yelmora.run on an igraph Graph (conversion included) against python-igraph
  doing it itself: coreness(), the induced sub-graphs of the 2-core and of the
  rest, connected_components() of each;
- yelmora.run on a networkx MultiGraph (conversion included) against networkx:
  k_core() plus connected components on the simple graph without loops (what
  a user would try first, not exact on multigraphs), and the exact multigraph
  peel of bench/networkx_measure.py.

Whether each route's answer is the same partition of the nodes as the
array's is printed with the figures.

Usage: measure_routes.py GRAPH [--runs 3] [--networkx-max NODES] [--build DIR]
  GRAPH is an edge list of node numbers 0 .. n-1 with a "# nodes N" line, as
  the yardstick's `gen mixed N SEED OUT` writes it. networkx is left out above
  --networkx-max nodes (default 2000000): its graphs need some 10 GB at 10^7.
"""

import argparse
import gc
import json
import os
import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
MEASURE = "Connected Tree Component"


def read_graph(path):
    """(nodes, edges): the "# nodes N" count and an (m, 2) int64 array."""
    import numpy
    import pandas

    nodes = None
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                break
            words = line.split()
            if len(words) >= 3 and words[1] == "nodes":
                nodes = int(words[2])
    table = pandas.read_csv(path, sep=" ", header=None, comment="#", names=["u", "v"],
                            dtype={"u": "int64", "v": "Int64"})
    table = table[table["v"].notna()]
    edges = numpy.ascontiguousarray(table.to_numpy(dtype=numpy.int64))
    if nodes is None:
        nodes = int(edges.max()) + 1
    return nodes, edges


def canonical(values):
    """Class numbers by first appearance: equal exactly for equal partitions."""
    import numpy

    values = numpy.asarray(values, dtype=numpy.float64)
    _, first, inverse = numpy.unique(values, return_index=True, return_inverse=True)
    rank = numpy.empty(len(first), dtype=numpy.int64)
    rank[numpy.argsort(first)] = numpy.arange(len(first))
    return rank[inverse]


def igraph_route(graph):
    """The values by python-igraph's own means."""
    import numpy

    coreness = numpy.asarray(graph.coreness())
    core = numpy.flatnonzero(coreness >= 2)
    forest = numpy.flatnonzero(coreness < 2)
    values = numpy.empty(graph.vcount())
    top = 0
    for vertices, offset in ((core, 0), (forest, None)):
        part = graph.induced_subgraph(vertices.tolist())
        membership = numpy.asarray(part.connected_components().membership, dtype=numpy.float64)
        if offset is None:
            offset = top + 1
        values[vertices] = membership + offset
        top = membership.max() if len(membership) else 0
    return values


def networkx_k_core_route(graph):
    """k_core and components on the simple graph: loops and parallel edges
    dropped, since k_core refuses them."""
    import networkx

    simple = networkx.Graph(graph)
    simple.remove_edges_from(list(networkx.selfloop_edges(simple)))
    core = networkx.k_core(simple, 2)
    forest = simple.subgraph(set(simple) - set(core))
    values = {}
    top = 0
    for number, component in enumerate(networkx.connected_components(core)):
        values.update(dict.fromkeys(component, number))
        top = number
    for number, component in enumerate(networkx.connected_components(forest)):
        values.update(dict.fromkeys(component, number + top + 1))
    return values


def networkx_exact_route(graph):
    sys.path.insert(0, str(ROOT / "bench"))
    import networkx_measure

    return networkx_measure.measure(graph)


def timed(function):
    gc.collect()
    start = time.perf_counter()
    result = function()
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("graph")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--networkx-max", type=int, default=2_000_000)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"))
    args = parser.parse_args()
    sys.path.insert(0, str(pathlib.Path(args.build) / "python"))
    import igraph
    import networkx
    import numpy

    import yelmora
    import yelmora_reference

    nodes, edges = read_graph(args.graph)
    print("graph %s: %d nodes, %d edges; load average %s" % (
        args.graph, nodes, len(edges), " ".join("%.1f" % x for x in os.getloadavg())),
          file=sys.stderr)
    yelmora.run(MEASURE, edges[:1], n=nodes)  # plug-ins loaded before timing
    pairs = [tuple(edge) for edge in edges.tolist()]
    ig_graph = igraph.Graph(n=nodes, edges=pairs)
    del pairs
    routes = {
        "yelmora.run(array)": lambda: yelmora.run(MEASURE, edges, n=nodes),
        "framework build+run (C++)": lambda: yelmora_reference.build_and_run(MEASURE, edges,
                                                                             nodes),
        "yelmora.run(igraph)": lambda: yelmora.run(MEASURE, ig_graph),
        "python-igraph coreness+subgraphs+components": lambda: igraph_route(ig_graph),
    }
    if nodes <= args.networkx_max:
        nx_graph = networkx.MultiGraph()
        nx_graph.add_nodes_from(range(nodes))
        nx_graph.add_edges_from(edges.tolist())
        routes.update({
            "yelmora.run(networkx)": lambda: yelmora.run(MEASURE, nx_graph),
            "networkx k_core+components (simple graph)": lambda: networkx_k_core_route(nx_graph),
            "networkx exact multigraph peel": lambda: networkx_exact_route(nx_graph),
        })

    times = {name: [] for name in routes}
    answers = {}
    for _ in range(args.runs):
        for name, route in routes.items():
            seconds, result = timed(route)
            if name.startswith("framework"):
                seconds = result
            else:
                answers[name] = result
            times[name].append(seconds)
            print("  %-45s %8.3f s" % (name, seconds), file=sys.stderr)

    expected = canonical(answers["yelmora.run(array)"])
    same_partition = {}
    for name, result in answers.items():
        if isinstance(result, dict):
            result = [result[v] for v in range(nodes)]
        elif hasattr(result, "a"):
            result = result.a
        same_partition[name] = bool(numpy.array_equal(canonical(result), expected))

    median = {name: statistics.median(values) for name, values in times.items()}
    ratios = {
        "array / C++ (bar: at most 1.1)":
            median["yelmora.run(array)"] / median["framework build+run (C++)"],
        "python-igraph / yelmora.run(igraph) (bar: at least 3)":
            median["python-igraph coreness+subgraphs+components"] / median["yelmora.run(igraph)"],
    }
    if "yelmora.run(networkx)" in median:
        for route in ("networkx k_core+components (simple graph)",
                      "networkx exact multigraph peel"):
            ratios["%s / yelmora.run(networkx) (bar: at least 50)" % route] = (
                median[route] / median["yelmora.run(networkx)"])
    print(json.dumps({"graph": args.graph, "nodes": nodes, "edges": len(edges),
                      "runs": args.runs, "load": os.getloadavg()[0],
                      "median_s": median, "ratios": ratios,
                      "same_partition_as_array": same_partition}, indent=1))


if __name__ == "__main__":
    main()
