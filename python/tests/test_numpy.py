"""Edge arrays: read where they lie, in any integer type and layout, with the
node count given or found."""

import tracemalloc

import numpy
import pytest

from conftest import MEASURE, large_edges


def test_an_edge_array_is_not_copied(yelmora):
    edges = large_edges(200_000)
    nodes = 200_000
    yelmora.run(MEASURE, edges[:10], n=nodes)  # plug-ins loaded before measuring
    tracemalloc.start()
    try:
        values = yelmora.run(MEASURE, edges, n=nodes)
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    # NumPy reports every array it allocates: the result is one, a copy of
    # the edges (or of one column) would be another, larger than the result.
    assert values.nbytes == 8 * nodes
    assert peak < values.nbytes + edges.nbytes // 8


def test_every_integer_type_and_layout_gives_the_same_values(yelmora):
    edges = large_edges(3000, seed=5)
    expected = yelmora.run(MEASURE, edges)
    forms = [edges.astype(t) for t in (numpy.int16, numpy.int32, numpy.uint16, numpy.uint32,
                                       numpy.uint64, ">i8", "<u4")]
    forms.append(numpy.asfortranarray(edges))
    # Every other row of an array twice as long, and the columns read backwards
    # from the end of a reversed array: strides of any size and sign.
    doubled = numpy.repeat(edges, 2, axis=0)
    forms.append(doubled[::2])
    forms.append(edges[::-1][::-1])
    forms.append(numpy.ascontiguousarray(edges[:, ::-1])[:, ::-1])
    forms.append(edges.tolist())
    for form in forms:
        assert numpy.array_equal(yelmora.run(MEASURE, form), expected), getattr(form, "dtype", "list")
    small = numpy.array([[0, 1], [1, 2], [2, 0], [2, 3]], dtype=numpy.int8)
    assert list(yelmora.run(MEASURE, small)) == [0, 0, 0, 1]


def test_n_adds_isolated_nodes_and_an_empty_array_is_a_graph_without_edges(yelmora):
    triangle = numpy.array([[0, 1], [1, 2], [2, 0]])
    assert list(yelmora.run(MEASURE, triangle, n=5)) == [0, 0, 0, 1, 2]
    assert list(yelmora.run(MEASURE, numpy.empty((0, 2), dtype=numpy.int64), n=3)) == [1, 2, 3]
    assert len(yelmora.run(MEASURE, numpy.empty((0, 2), dtype=numpy.int64))) == 0
    assert list(yelmora.run(MEASURE, [], n=2)) == [1, 2]


@pytest.mark.parametrize("edges, n, message", [
    ([[0, 1], [1, -2]], None, "edge 1 (1, -2): node numbers start at 0"),
    ([[0, 1], [1, 7]], 5, "edge 1 (1, 7): node 7 is not below n=5"),
    (numpy.array([[0, 2**32]], dtype=numpy.uint64), None, "is above the largest node number"),
    ([[0, 1]], 0, "node 0 is not below n=0"),
])
def test_node_numbers_out_of_range_are_refused_naming_the_edge(yelmora, edges, n, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        yelmora.run(MEASURE, numpy.asarray(edges), n=n)


def test_long_arrays_are_checked_and_counted_to_their_last_edge(yelmora):
    """Long arrays are read in parts at once: the largest number, a negative
    one and one beyond n are seen in whichever part they lie, and the
    message names the first bad edge."""
    count = 400000
    edges = numpy.stack([numpy.arange(count) % 1000, numpy.arange(count) % 997], axis=1)
    edges[-1] = (5000, 0)
    assert len(yelmora.run(MEASURE, edges)) == 5001
    edges[count - 10] = (3, -4)
    edges[count // 2] = (2, 9000)
    with pytest.raises(ValueError, match=r"edge %d \(2, 9000\): node 9000 is not below n=6000"
                       % (count // 2)):
        yelmora.run(MEASURE, edges, n=6000)
    with pytest.raises(ValueError, match=r"edge %d \(3, -4\): node numbers start at 0"
                       % (count - 10)):
        yelmora.run(MEASURE, edges)


@pytest.mark.parametrize("edges, error", [
    (numpy.zeros((3, 3), dtype=numpy.int64), ValueError),
    (numpy.zeros(4, dtype=numpy.int64), ValueError),
    (numpy.zeros((2, 2), dtype=numpy.float64), TypeError),
    (numpy.zeros((2, 2), dtype=bool), TypeError),
])
def test_arrays_of_another_shape_or_type_are_refused(yelmora, edges, error):
    with pytest.raises(error):
        yelmora.run(MEASURE, edges)
