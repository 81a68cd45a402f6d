"""The GIL is released while a graph is measured, calls from several threads
are served one at a time, and Ctrl-C ends a call between its phases."""

import os
import threading

import numpy
import pytest

from conftest import FAULTY_MEASURES, MEASURE, large_edges

NODES = 300_000


@pytest.fixture
def faulty():
    if not FAULTY_MEASURES.exists():
        pytest.skip("the test plug-ins are not built")
    return str(FAULTY_MEASURES)


@pytest.fixture(scope="module")
def edges():
    return large_edges(NODES)


def test_other_threads_run_python_while_a_graph_is_measured(yelmora, faulty, monkeypatch):
    # The test measure writes a byte and waits for one back. This thread
    # answers only after it has run Python code, which it cannot do while the
    # measuring thread holds the GIL: then the measure gives up and fails.
    ready_read, ready_write = os.pipe()
    answer_read, answer_write = os.pipe()
    monkeypatch.setenv("YELMORA_TEST_HANDSHAKE", "%d,%d" % (answer_read, ready_write))
    outcome = []

    def measure():
        try:
            outcome.append(list(yelmora.run("Waiting Measure", [(0, 1)], plugin_path=faulty)))
        except Exception as error:  # reported below
            outcome.append(error)

    worker = threading.Thread(target=measure)
    worker.start()
    try:
        assert os.read(ready_read, 1) == b"w"
        answered = [os.write(answer_write, b"a")]
    finally:
        worker.join()
        for fd in (ready_read, ready_write, answer_read, answer_write):
            os.close(fd)
    assert answered == [1]
    assert outcome == [[0.0, 0.0]], outcome


def test_calls_from_several_threads_each_get_their_own_answer(yelmora):
    graphs = [large_edges(20_000 + 5_000 * i, seed=i) for i in range(4)]
    expected = [yelmora.run(MEASURE, g) for g in graphs]
    results = [None] * (2 * len(graphs))
    errors = []

    def measure(slot):
        try:
            results[slot] = yelmora.run(MEASURE, graphs[slot % len(graphs)])
        except Exception as error:  # reported below, with the slot
            errors.append((slot, error))

    threads = [threading.Thread(target=measure, args=(slot,)) for slot in range(len(results))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    for slot, values in enumerate(results):
        assert numpy.array_equal(values, expected[slot % len(graphs)])


def test_ctrl_c_while_computing_raises_keyboard_interrupt_after_that_phase(yelmora, faulty):
    # The test measure raises SIGINT itself in the middle of its run, while the
    # GIL is released and no Python code runs, so the signal always lands
    # inside the computing phase: no other thread races the run.
    phases = []

    def progress(phase, done, total):
        phases.append(phase)

    with pytest.raises(KeyboardInterrupt):
        yelmora.run("Interrupted Measure", [(0, 1), (1, 2)], progress=progress,
                    plugin_path=faulty)
    assert "computing" in phases and "collecting" not in phases
    assert list(yelmora.run(MEASURE, [(0, 1), (1, 2), (2, 0)])) == [0, 0, 0]


def test_an_exception_from_the_progress_callable_ends_the_call(yelmora, edges):
    class Stop(Exception):
        pass

    def progress(phase, done, total):
        if phase == "building":
            raise Stop(phase)

    with pytest.raises(Stop, match="building"):
        yelmora.run(MEASURE, edges, n=NODES, progress=progress)
