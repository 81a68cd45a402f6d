// Summary: the counts a person wants after a run, as a table or as JSON.
#ifndef YELMORA_RUN_SUMMARY_H
#define YELMORA_RUN_SUMMARY_H

#include <yelmora/run/CoreSplit.h>
#include <yelmora/run/ValueClasses.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ymr::run {

/// What a run gave, in numbers.
struct Summary {
  /// Class sizes by powers of two: bins[b] counts the classes whose size is
  /// from 2^b to 2^(b+1) - 1, so bins 1, 2-3, 4-7, ...; no trailing zeros.
  using Histogram = std::vector<std::uint64_t>;

  /// One side of the core/forest split.
  struct Part {
    std::uint64_t nodes = 0;
    /// Core components or forest trees: the classes whose first node is here.
    std::uint64_t classes = 0;
    std::uint64_t largest = 0;
    Histogram sizes;
  };

  /// How many of the largest classes are listed.
  static constexpr std::size_t TOP = 10;

  std::string algorithm;
  std::uint64_t nodes = 0;
  std::uint64_t edges = 0;
  std::uint64_t classes = 0;
  /// (value, size) of the TOP largest classes, largest first, ties in the
  /// order of their first node.
  std::vector<std::pair<double, std::uint64_t>> largest;
  Histogram sizes;
  /// Whether the measure splits the graph, so that `core` and `forest` mean
  /// something.
  bool split = false;
  Part core;
  Part forest;
};

/// The summary of a run of `algorithm` on a graph of `edges` edges whose
/// nodes fall into `classes`; `split`, when not null, is the graph's
/// core/forest split, indexed by node as `classes.classOf` is. O(nodes +
/// classes).
Summary summarize(const std::string& algorithm, std::uint64_t edges, const ValueClasses& classes,
                  const CoreSplit* split);

/// The summary as aligned lines "name   value", each ending in a line end.
std::string summaryTable(const Summary& summary);

/// The summary as one JSON object and a line end:
/// {"algorithm", "nodes", "edges", "classes", "largest_classes": [{"value",
/// "size"}], "class_sizes": [{"min", "max", "classes"}], and with a split
/// "core": {"nodes", "components", "largest", "sizes"} and "forest":
/// {"nodes", "trees", "largest", "sizes"}}. A value that is not finite is
/// null.
std::string summaryJson(const Summary& summary);

} // namespace ymr::run

#endif // YELMORA_RUN_SUMMARY_H
