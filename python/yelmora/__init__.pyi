# Type stubs of the yelmora package; the docstrings are in __init__.py.
import os
from typing import Any, Callable, Dict, Iterable, List, Optional, Tuple, Union, overload

import numpy
import numpy.typing

__version__: str

_PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_PluginPath = Optional[Union[_PathLike, Iterable[_PathLike]]]
_Progress = Optional[Union[bool, Callable[[str, int, int], Any]]]

@overload
def run(
    algorithm: str,
    graph: _PathLike,
    *,
    input_format: Optional[str] = ...,
    plugin_path: _PluginPath = ...,
    progress: _Progress = ...,
) -> Tuple[List[str], numpy.typing.NDArray[numpy.float64]]: ...
@overload
def run(
    algorithm: str,
    graph: Union[numpy.typing.ArrayLike, Any],
    *,
    n: Optional[int] = ...,
    plugin_path: _PluginPath = ...,
    progress: _Progress = ...,
) -> Any:
    """A dict for networkx, a list for igraph, a vertex property map for
    graph-tool, a float64 ndarray for NumPy and SciPy input."""

def plugins(*, plugin_path: _PluginPath = ...) -> List[Dict[str, Any]]: ...
def input_formats() -> List[str]: ...

class Summary(Dict[str, Any]):
    table: str
    def __init__(self, figures: Dict[str, Any], table: str) -> None: ...

def summary(
    graph: Any,
    values: Any,
    *,
    algorithm: str = ...,
    n: Optional[int] = ...,
    input_format: Optional[str] = ...,
    plugin_path: _PluginPath = ...,
) -> Summary: ...
