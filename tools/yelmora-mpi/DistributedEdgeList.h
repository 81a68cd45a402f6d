// DistributedEdgeList: an edge-list file read by every rank in a byte range
// of its own, its nodes numbered by first appearance across the ranks.
#ifndef YELMORA_MPI_DISTRIBUTEDEDGELIST_H
#define YELMORA_MPI_DISTRIBUTEDEDGELIST_H

#include "Exchange.h"

#include <yelmora/io/GraphInput.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ymr::mpi {

/// The labels of consecutive ids, their texts one after the other in one
/// block: a label takes its length plus 4 bytes.
class LabelSlice {
public:
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text.data() + from, ends[i] - from);
  }
  /// Throws std::length_error once the texts would reach 4 GiB.
  void push_back(std::string_view label);
  LabelSlice() = default;
  /// The labels whose texts, one after the other, are `text`, label i
  /// ending at ends[i].
  LabelSlice(std::vector<char> text, std::vector<std::uint32_t> ends)
      : text(std::move(text)), ends(std::move(ends)) {}
  /// The texts of all labels, one after the other.
  const std::vector<char>& bytes() const { return text; }

  /// Room for `count` labels of `bytes` in all, so that appending copies
  /// nothing: room never written takes no memory.
  void reserve(std::size_t bytes, std::size_t count) {
    text.reserve(bytes);
    ends.reserve(count);
  }

  struct Iterator {
    const LabelSlice* slice;
    std::size_t at;
    std::string_view operator*() const { return (*slice)[at]; }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at != other.at; }
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

private:
  std::vector<char> text;
  std::vector<std::uint32_t> ends;
};

/// This rank's share of a graph. Node ids are global, 0.. in order of first
/// appearance in the file. For the computation, rank r owns the ids from
/// `starts[r]` to `starts[r + 1]`, shares of about the same number of nodes
/// plus edge ends (a share may be empty). Its `labels` are those of
/// the ids from `labelStarts[r]` to `labelStarts[r + 1]` (even shares,
/// once read), so that writing the ranks' label slices in rank order gives
/// the file's node order.
struct DistributedGraph {
  std::vector<std::uint64_t> starts;      ///< per rank, and the node count last
  std::vector<std::uint64_t> labelStarts; ///< per rank, and the node count last
  LabelSlice labels;                      ///< of the ids from labelStarts[rank], by id
  std::vector<std::uint64_t> offsets;     ///< CSR: owned node i's ends from offsets[i]
  std::vector<std::uint64_t> neighbours;  ///< one per edge end: a loop gives two

  std::uint64_t first() const { return starts[rank]; }
  std::uint64_t count() const { return starts[rank + 1] - starts[rank]; }
  std::uint64_t nodes() const { return starts.back(); }
  /// The rank owning node `id` (the last of the ranks whose share starts at
  /// or before it); O(log P).
  int ownerOf(std::uint64_t id) const;

  std::size_t rank = 0;
};

/// Values of the owned ids (by `starts`), moved to the ranks that hold their
/// labels (by `labelStarts`): the result is by id from labelStarts[rank].
/// Collective, one round of 4 bytes per node (a value is at most the node
/// count); none, and a copy of `values`, where the two are the same shares.
std::vector<std::uint64_t> toLabelOrder(Exchange& exchange, const DistributedGraph& graph,
                                        const std::vector<std::uint64_t>& values);

/// Reads the edge list at `path` as readEdgeList reads it (byte-order mark,
/// comments, layouts, header rows, refused lines), each rank parsing the
/// lines that start in its 1/P of the bytes. The file must be readable by
/// every rank (a shared filesystem). Collective. Cost: the rank's bytes,
/// read twice; three bounded rounds per piece of the range, carrying 8
/// bytes per label occurrence (12, or 8 plus the text, for numbers of
/// 2^30·P and more and for other labels) and 12 per label; 4 bytes a node
/// and 16 an edge. Throws JobFailure on every rank with the text
/// a single pass gives for the first fault of the file (its line number
/// included), or for a file that cannot be read.
DistributedGraph readDistributedEdgeList(Exchange& exchange, const std::string& path,
                                         const io::ReadOptions& options);

} // namespace ymr::mpi

#endif // YELMORA_MPI_DISTRIBUTEDEDGELIST_H
