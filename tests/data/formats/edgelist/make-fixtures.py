#!/usr/bin/python3
"""Writes the edge-list reader's table fixtures next to this script, the way
pandas and networkx write them by default (plus the spreadsheet style:
byte-order mark and CRLF). Run with Debian's system interpreter, which has
both libraries:

    /usr/bin/python3 tests/data/formats/edgelist/make-fixtures.py

EdgeListReaderTest reads each file and expects EDGES below (for the
tab-separated file, TAB_EDGES).
"""

import os

import networkx as nx
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
EDGES = [("a, b", 'say "hi"'), ('say "hi"', "c"), ("c", "a, b"), ("c", "d e"), ("f", "c")]
# Whitespace-separated tables cannot hold a blank inside a label.
TAB_EDGES = [("a", "b"), ("b", "c"), ("c", "a"), ("c", "d"), ("f", "c")]


def path(name):
    return os.path.join(HERE, name)


def main():
    weighted = pd.DataFrame(EDGES, columns=["source", "target"])
    weighted["weight"] = [1.5, 2, 3, 4, 5]
    weighted.to_csv(path("pandas-index.csv"))
    weighted.to_csv(path("spreadsheet.csv"), index=False, encoding="utf-8-sig",
                    lineterminator="\r\n")
    pd.DataFrame(EDGES).to_csv(path("pandas-default-names.csv"))
    tabbed = pd.DataFrame(TAB_EDGES, columns=["Source", "Target"])
    tabbed.to_csv(path("pandas-index.tsv"), sep="\t")
    graph = nx.MultiGraph()
    for u, v in TAB_EDGES:
        graph.add_edge(u, v, weight=2)
    graph.add_edge("c", "c", label="{loop}")
    nx.write_edgelist(graph, path("networkx-data.edgelist"))


if __name__ == "__main__":
    main()
