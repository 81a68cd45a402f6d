"""The summary, the plug-in listing and the progress reports."""

import json
import subprocess

import pytest

from conftest import COMMAND, EXAMPLES, FAULTY_MEASURES, MEASURE, random_multigraph, write_edge_list


def command_summary(path):
    """(JSON figures, table) as the command gives them for `path`."""
    if not COMMAND.exists():
        pytest.skip("the command is not built")
    figures = subprocess.run([str(COMMAND), "run", "-q", "--summary=json", "-o", "/dev/null",
                              MEASURE, str(path)], check=True, capture_output=True, text=True)
    table = subprocess.run([str(COMMAND), "run", "-q", "--summary", "-o", "/dev/null", MEASURE,
                            str(path)], check=True, capture_output=True, text=True)
    return json.loads(figures.stdout), table.stderr


@pytest.mark.parametrize("seed", range(3))
def test_summary_gives_the_commands_figures_for_every_input_kind(yelmora, tmp_path, seed):
    import random

    import igraph
    import networkx

    rng = random.Random(seed)
    nodes = rng.randrange(50, 500)
    edges = random_multigraph(rng, nodes)
    path = tmp_path / "g.txt"
    write_edge_list(path, nodes, edges)
    figures, table = command_summary(path)
    multigraph = networkx.MultiGraph()
    multigraph.add_nodes_from(range(nodes))
    multigraph.add_edges_from(edges)
    for graph in (path, edges, multigraph, igraph.Graph(n=nodes, edges=edges)):
        n = {"n": nodes} if graph is edges else {}
        result = yelmora.summary(graph, yelmora.run(MEASURE, graph, **n), **n)
        assert result == figures
        assert str(result) == table


def test_summary_of_a_measure_that_does_not_split_has_no_core_or_forest(yelmora):
    edges = [(0, 1), (1, 2), (3, 4)]
    result = yelmora.summary(edges, yelmora.run("Connected Component", edges),
                             algorithm="Connected Component")
    assert result["classes"] == 2 and "core" not in result


def test_summary_refuses_values_that_do_not_fit_the_graph(yelmora):
    with pytest.raises(ValueError, match="3 nodes but 2 values"):
        yelmora.summary([(0, 1), (1, 2)], [0.0, 1.0])


def test_plugins_are_listed_with_their_dependencies(yelmora):
    listed = {plugin["name"]: plugin for plugin in yelmora.plugins()}
    measure = listed[MEASURE]
    assert measure["real_valued"] and measure["category"] == "Measure"
    assert measure["library"].endswith(".so")
    assert measure["dependencies"] == [
        {"name": "Connected Component", "release": "1.0", "satisfied": True}]
    if FAULTY_MEASURES.exists():
        named = {plugin["name"] for plugin in yelmora.plugins(plugin_path=FAULTY_MEASURES)}
        assert {"Failing Measure", "Throwing Measure"} <= named


def test_progress_sees_the_phases_in_order_and_counts_up_to_their_totals(yelmora):
    seen = []
    edges = [(i, i + 1) for i in range(1000)]
    yelmora.run(MEASURE, edges, progress=lambda *report: seen.append(report))
    phases = [phase for phase, _, _ in seen]
    assert sorted(set(phases), key=phases.index) == ["reading", "building", "computing",
                                                     "collecting"]
    for phase, done, total in seen:
        assert 0 <= done <= total or total == 0
    assert ("collecting", 1001, 1001) in seen


def test_progress_counts_what_each_phase_says(yelmora, tmp_path):
    # A file: "reading" in bytes, "building" in edges, "collecting" in nodes.
    path = tmp_path / "graph.txt"
    write_edge_list(path, 200, [(i, (i + 1) % 150) for i in range(199)])
    seen = []
    yelmora.run(MEASURE, str(path), progress=lambda *report: seen.append(report))
    by_phase = {}
    for phase, done, total in seen:
        by_phase.setdefault(phase, []).append((done, total))
    assert by_phase["reading"][-1] == (path.stat().st_size, path.stat().st_size)
    assert by_phase["building"][-1] == (199, 199)
    assert by_phase["computing"][-1] == (1, 1)
    assert by_phase["collecting"][-1] == (200, 200)
    # Collecting, over the threads, tells its start and its end.
    seen.clear()
    yelmora.run(MEASURE, [(0, 1)], n=2_500_000, progress=lambda *report: seen.append(report))
    assert [(done, total) for phase, done, total in seen if phase == "collecting"] == [
        (0, 2_500_000), (2_500_000, 2_500_000)]
    # An edge array: "reading" in edges.
    seen.clear()
    yelmora.run(MEASURE, [(0, 1), (1, 2)], progress=lambda *report: seen.append(report))
    assert ("reading", 2, 2) in seen and ("building", 2, 2) in seen


def test_progress_bars_are_labelled_with_what_they_count(yelmora, tmp_path):
    bars = []

    class Bar:
        def __init__(self, desc, total, unit, **_):
            self.desc, self.total, self.unit, self.n, self.closed = desc, total, unit, 0, False
            bars.append(self)

        def update(self, step):
            self.n += step

        def close(self):
            self.closed = True

    path = EXAMPLES / "two-cycles.txt"
    yelmora.run(MEASURE, str(path), progress=yelmora._TqdmBars(Bar, "path"))
    shown = {bar.desc: (bar.unit, bar.n, bar.total) for bar in bars}
    assert shown == {"reading": ("B", path.stat().st_size, path.stat().st_size),
                     "building": (" edges", 17, 17), "computing": (" steps", 1, 1),
                     "collecting": (" nodes", 17, 17)}
    assert all(bar.closed for bar in bars[:-1])
    bars.clear()
    yelmora.run(MEASURE, [(0, 1), (1, 2)], progress=yelmora._TqdmBars(Bar, "list"))
    assert bars[0].desc == "reading" and bars[0].unit == " edges"


def test_progress_true_draws_tqdm_bars(yelmora, capsys):
    pytest.importorskip("tqdm")
    values = yelmora.run(MEASURE, str(EXAMPLES / "two-cycles.txt"), progress=True)[1]
    assert len(values) == 17
    assert "computing" in capsys.readouterr().err
