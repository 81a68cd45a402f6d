// ComponentNumbering: the connected components of a graph's elements,
// walked in place through the read-only block API of their store.
#ifndef YELMORA_DETAIL_COMPONENTNUMBERING_H
#define YELMORA_DETAIL_COMPONENTNUMBERING_H

#include <yelmora/detail/GraphStorage.h>
#include <yelmora/detail/IncidenceStore.h>
#include <yelmora/detail/IncidenceView.h>

#include <vector>

namespace ymr {
namespace detail {

/// Numbers the connected components of `store`, edge directions ignored:
/// afterwards `component[i]` is the number of the component of nodes()[i],
/// components numbered 0, 1, ... by their first node in node order.
/// `component` is resized to numberOfNodes(); `frontier` is working space
/// of any size afterwards; both keep their capacity, so that a caller may
/// reuse them. Returns the number of components. O(nodes + incidences),
/// plus the id span while the node records are dense. Large dense stores
/// are numbered over the bulk threads (the same numbers), with arrays of
/// their own of the id span and of the node count instead of `frontier`;
/// otherwise nothing is allocated beyond the two vectors.
unsigned int numberComponents(const IncidenceStore& store, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier);
/// The same for an active view, over its source's blocks less the edges it
/// lacks; the id span is the view's nodeSpan().
unsigned int numberComponents(const IncidenceView& view, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier);
/// The same for whichever of the two holds a graph's elements.
unsigned int numberComponents(const GraphStorage& storage, std::vector<unsigned int>& component,
                              std::vector<unsigned int>& frontier);

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_COMPONENTNUMBERING_H
