"""The data of the pages that `yelmora draw -o PAGE.html` writes, read back as
a browser's tokenizer would (the json script element ends at the first
"</script"): it holds every node with its label, the classes of the run's
values, and the very layout of the SVG picture of the same graph.

Usage: page_data_check.py YELMORA EXAMPLES
"""
import html.parser
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

yelmora, examples = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class Scripts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.scripts = []
        self.inside = None

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.inside = dict(attrs)
            self.scripts.append([self.inside, ""])

    def handle_data(self, data):
        if self.inside is not None:
            self.scripts[-1][1] += data

    def handle_endtag(self, tag):
        if tag == "script":
            self.inside = None


def page_data(path):
    parser = Scripts()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    kinds = [attrs.get("type") for attrs, _ in parser.scripts]
    check(kinds == ["application/json", None], f"{path}: script elements {kinds}")
    return json.loads(parser.scripts[0][1])


def values_of(graph):
    out = subprocess.run([yelmora, "run", "ctc", graph, "--quiet"], check=True,
                         capture_output=True, text=True).stdout
    return dict(row.split("\t") for row in out.splitlines()[1:])


def svg_places(path):
    ns = "{http://www.w3.org/2000/svg}"
    places = {}
    for g in ET.parse(path).getroot().iter(ns + "g"):
        if g.get("class") != "node" or g.get("id") == "legend":
            continue
        shape = next(c for c in g if c.tag in (ns + "ellipse", ns + "polygon"))
        if shape.tag == ns + "ellipse":
            places[g.get("id")] = (float(shape.get("cx")), float(shape.get("cy")))
        else:
            points = [tuple(map(float, p.split(","))) for p in shape.get("points").split()]
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            places[g.get("id")] = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)
    return places


with tempfile.TemporaryDirectory() as work:
    markup = os.path.join(work, "markup.txt")
    with open(markup, "w", encoding="utf-8") as f:
        f.write("n0 </script><b>x\nn1 \"q\\\nn2 a&amp;b\nn3 <!--\nn4 \u00e9t\u00e9\nn4 n5\n")
    graphs = [os.path.join(examples, name) for name in
              ("two-cycles.txt", "forest.txt", "triangle-with-tail.graphml",
               "loops-and-parallel.csv")] + [markup]
    for graph in graphs:
        page, svg = os.path.join(work, "page.html"), os.path.join(work, "picture.svg")
        for out in (page, svg):
            subprocess.run([yelmora, "draw", "ctc", graph, "-o", out, "--quiet"], check=True)
        data, values = page_data(page), values_of(graph)
        nodes = data["nodes"]
        check(sorted(nodes["label"]) == sorted(values), f"{graph}: labels {nodes['label']}")
        check(data["graphNodes"] == len(values) and not data["quotient"], f"{graph}: counts")
        classes = data["classes"]
        for label, cls in zip(nodes["label"], nodes["cls"]):
            check(classes["value"][cls] == values[label], f"{graph}: value of {label}")
        check(sorted(classes["size"], reverse=True) == classes["size"], f"{graph}: class order")
        # The same layout as the picture, whose y grows downwards.
        places = svg_places(svg)
        check(len(places) == len(values), f"{graph}: {len(places)} nodes in the SVG")
        for i, (x, y) in enumerate(zip(nodes["x"], nodes["y"])):
            sx, sy = places[f"v{i}"]
            check(abs(sx - x) < 0.02 and abs(sy + y) < 0.02,
                  f"{graph}: v{i} at {x},{y} in the page and {sx},{sy} in the SVG")

    # The quotient: one node per class, the small ones openable with their
    # own nodes, each with that class's value.
    graph = os.path.join(examples, "two-cycles.txt")
    page = os.path.join(work, "quotient.html")
    subprocess.run([yelmora, "draw", "ctc", graph, "-o", page, "--quiet", "--max-nodes", "4"],
                   check=True)
    data, values = page_data(page), values_of(graph)
    classes = data["classes"]
    check(data["quotient"] and sum(classes["size"]) == len(values), "quotient: sizes")
    check(classes["value"][-1] == "others" and len(data["nodes"]["label"]) == 5,
          f"quotient: {classes['value']}")
    opened = [label for piece in data["pieces"] for label in piece["label"]]
    check(len(opened) == len(set(opened)) and len(opened) <= 4, f"quotient pieces: {opened}")
    for piece in data["pieces"]:
        for label in piece["label"]:
            check(values[label] == classes["value"][piece["cls"]], f"piece node {label}")
        check(all(0 <= e < len(piece["label"]) for e in piece["edges"]), "piece edges")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
