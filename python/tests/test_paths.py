"""Paths as the file system gives them: str, bytes that are not UTF-8, and
os.PathLike, for graph files and plug-in folders alike."""

import os
import pathlib

import pytest

from conftest import MEASURE

TRIANGLE_WITH_TAIL = b"0 1\n1 2\n2 0\n2 3\n"


def test_a_bytes_path_that_is_not_utf8_is_read(yelmora, tmp_path):
    plain = tmp_path / "plain.txt"
    plain.write_bytes(TRIANGLE_WITH_TAIL)
    expected_labels, expected_values = yelmora.run(MEASURE, plain)
    name = os.fsencode(tmp_path) + b"/caf\xe9-\xff.txt"
    with open(name, "wb") as out:
        out.write(TRIANGLE_WITH_TAIL)
    for path in (name, os.fsdecode(name), pathlib.Path(os.fsdecode(name))):
        labels, values = yelmora.run(MEASURE, path)
        assert labels == expected_labels, path
        assert list(values) == list(expected_values), path
        assert yelmora.summary(path, values)["nodes"] == 4


def test_a_missing_bytes_path_is_named_escaped(yelmora, tmp_path):
    name = os.fsencode(tmp_path) + b"/gone-\xff\x1b.txt"
    with pytest.raises(ValueError) as raised:
        yelmora.run(MEASURE, name)
    assert str(raised.value).startswith(str(tmp_path) + "/gone-\\xff\\x1b.txt: ")


def test_a_plugin_folder_given_as_bytes_that_are_not_utf8(yelmora, tmp_path):
    folder = os.fsencode(tmp_path) + b"/plug-ins-\xff"
    os.mkdir(folder)
    with pytest.raises(ValueError, match="holds no plug-in"):
        yelmora.plugins(plugin_path=folder)
