// BlockIterator: the neighbour and incident-edge iterators of a store and of
// a view, which walk one node's incidence block in place.
#ifndef YELMORA_DETAIL_BLOCKITERATOR_H
#define YELMORA_DETAIL_BLOCKITERATOR_H

#include <yelmora/Iterator.h>
#include <yelmora/detail/IncidenceStore.h>

#include <type_traits>

namespace ymr {
namespace detail {

/// Walks `size` entries from `block`, the block of `center` in `store`, as
/// IncidenceStore::walkEntries() does with `filter`: T is node (the other
/// ends) or edge (the edges), a loop's second entry and the entries the
/// filter does not hold are passed over. The iterator always rests on an
/// entry to yield (or the end), so that next() without hasNext() yields the
/// right one too. It must not be used after the store changes.
template <typename T, typename Filter>
class BlockIterator : public Iterator<T> {
public:
  BlockIterator(const IncidenceStore& store, node center, const node* others, const edge* edges,
                unsigned int size, const Filter& filter)
      : store(store), filter(filter), center(center), others(others), edges(edges), size(size) {
    skip();
  }
  T next() override {
    const unsigned int i = cur++;
    skip();
    if constexpr (std::is_same<T, node>::value)
      return others[i];
    else
      return edges[i];
  }
  bool hasNext() override { return cur != size; }

private:
  // The edge id is read only where the filter or a loop asks for it.
  void skip() {
    while (cur != size && (!filter.holds(others[cur], edges[cur]) ||
                           (others[cur] == center && store.isSecondLoopEntry(edges[cur], cur))))
      ++cur;
  }

  const IncidenceStore& store; // the blocks' owner
  Filter filter;
  node center;
  const node* others;
  const edge* edges;
  unsigned int size;
  unsigned int cur = 0;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_BLOCKITERATOR_H
