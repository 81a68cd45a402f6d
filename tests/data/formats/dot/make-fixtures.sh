#!/bin/sh
# Writes the DOT fixtures and, for each, Graphviz's own reading of it (gvpr):
# the node names in creation order, a line "--", then the edges as
# "tail<TAB>head" in Graphviz's edge order. The DOT reader must give the same
# nodes in the same order and the same edge multiset. Needs Graphviz and
# Debian's /usr/bin/python3 with igraph and graph-tool.
set -eu
cd "$(dirname "$0")"

dot -Tcanon features.gv > canon.gv
/usr/bin/python3 - <<'PY'
import igraph, graph_tool
g = igraph.Graph([(0, 1), (1, 2), (2, 0), (2, 3), (4, 4), (0, 1)])
g.add_vertex()
g.vs["name"] = ["x1", "x2", "x3", "x4", "x5", "x6"]
g.write_dot("igraph.dot")
h = graph_tool.Graph(directed=True)
h.add_vertex(5)
for s, t in [(0, 1), (1, 2), (2, 0), (3, 3), (1, 2)]:
    h.add_edge(h.vertex(s), h.vertex(t))
name = h.new_vertex_property("string")
for i, v in enumerate(h.vertices()):
    name[v] = "v%d" % i
h.vertex_properties["name"] = name
h.save("graph-tool.dot")
PY
for f in features.gv canon.gv strict.gv igraph.dot graph-tool.dot; do
  {
    gvpr 'N {print(name)}' "$f"
    echo --
    gvpr 'E {print(tail.name, "\t", head.name)}' "$f"
  } > "$f.graphviz"
done
