// GraphStorage: the passage from a view to a store of its own, copies, and
// the joins that read another storage.
#include <yelmora/detail/GraphStorage.h>

#include <cassert>

namespace ymr {
namespace detail {

// Only `view` is set up here; `own` stays empty until materialize() fills it.
void GraphStorage::viewOf(const GraphStorage& source, bool fresh) {
  assert(&own.endsTable() == &source.own.endsTable() && "both read the same ends table");
  // While a storage is a view, its `own` does not hold its elements, so a view of a view would
  // read the wrong store.
  assert(!source.isView() && "a view reads a store of its own");
  assert(numberOfNodes() == 0 && "a view starts from an empty storage");
  view.viewOf(source.own, fresh);
}

void GraphStorage::viewOfInduced(const GraphStorage& source, const std::vector<node>& chosen,
                                 std::vector<node>* spare, bool fresh) {
  assert(&own.endsTable() == &source.own.endsTable() && "both read the same ends table");
  assert(!source.isView() && "a view reads a store of its own");
  assert(numberOfNodes() == 0 && "a view starts from an empty storage");
  view.viewOfInduced(source.own, chosen, spare, fresh);
}

void GraphStorage::materialize() {
  if (!isView())
    return;
  // Filled aside because the view must stay active until its blocks are read; after the swap,
  // `fresh` takes the old store away with it.
  IncidenceStore fresh(own.endsTable());
  view.materialize(fresh);
  own.swap(fresh);
  view.dropView();
}

void GraphStorage::copyFrom(const GraphStorage& source) {
  assert(&own.endsTable() == &source.own.endsTable() && "both read the same ends table");
  if (source.isView()) {
    // Built completely before this storage changes, so an exception while filling leaves its old
    // content in place.
    IncidenceStore fresh(own.endsTable());
    source.view.materialize(fresh);
    view.dropView();
    own.swap(fresh);
    return;
  }
  view.dropView();
  own.copyFrom(source.own);
}

void GraphStorage::joinEdges(const std::vector<edge>& fresh, std::size_t idSpan) {
  // Checked before materialize(), so that joining nothing leaves a view as it is.
  if (fresh.empty())
    return;
  materialize();
  own.joinEdges(fresh, idSpan);
}

// The returned reference is to the edge list of `own`, in join order, so later joins or leaves
// change it.
const std::vector<edge>& GraphStorage::joinInducedEdges(const GraphStorage& source,
                                                        std::size_t idSpan) {
  assert(!isView() && "induced edges join a store of its own");
  if (!source.isView())
    return own.joinInducedEdges(source.own, nullptr, idSpan);
  // A view's blocks are its source's, less the edges it lacks.
  const EdgeBits only = source.view.edgeBits();
  return own.joinInducedEdges(*source.view.source(), &only, idSpan);
}

} // namespace detail
} // namespace ymr
