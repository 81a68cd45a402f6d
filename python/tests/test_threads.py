"""The GIL is released while a graph is measured, calls from several threads
are served one at a time, and Ctrl-C ends a call between its phases."""

import os
import signal
import threading
import time

import numpy
import pytest

from conftest import MEASURE, large_edges

NODES = 300_000


@pytest.fixture(scope="module")
def edges():
    return large_edges(NODES)


def test_other_threads_run_python_while_a_graph_is_measured(yelmora, edges):
    done = threading.Event()
    spent = []

    def measure():
        start = time.perf_counter()
        yelmora.run(MEASURE, edges, n=NODES)
        spent.append(time.perf_counter() - start)
        done.set()

    worker = threading.Thread(target=measure)
    worker.start()
    # The longest stretch this thread waited for the GIL while the other one
    # measured: held through the run, it would be most of the run.
    longest = 0.0
    last = time.perf_counter()
    while not done.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    worker.join()
    assert spent[0] > 0.05, "the graph is too small to show anything"
    assert longest < spent[0] / 2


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


def test_ctrl_c_while_computing_raises_keyboard_interrupt_after_that_phase(yelmora, edges):
    phases = []
    computing = threading.Event()

    def progress(phase, done, total):
        phases.append(phase)
        if phase == "computing" and done == 0:
            computing.set()

    def press_ctrl_c():
        computing.wait()
        os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=press_ctrl_c)
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            yelmora.run(MEASURE, edges, n=NODES, progress=progress)
    finally:
        computing.set()
        sender.join()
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
