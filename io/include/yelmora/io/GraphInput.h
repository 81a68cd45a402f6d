// GraphInput: a graph read from a file, with the label of every node, and
// the options every reader takes.
#ifndef YELMORA_IO_GRAPHINPUT_H
#define YELMORA_IO_GRAPHINPUT_H

#include <yelmora/Graph.h>
#include <yelmora/io/LabelList.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io {

/// The most nodes, and the most edges, a graph can hold: every 32-bit id but
/// the invalid one.
constexpr std::uint64_t MAX_GRAPH_ELEMENTS = 4294967294u;

/// Whether the first row of a table names its columns.
enum class HeaderRow {
  AUTO, ///< a header when it names a known pair of columns (source/target, ...)
  YES,  ///< always a header, even one of plain numbers
  NO    ///< never: the first row is an edge
};

/// What a reader needs besides the bytes.
struct ReadOptions {
  /// Larger inputs are refused with an error; lowered by tests.
  std::uint64_t maxElements = MAX_GRAPH_ELEMENTS;
  /// Called now and then with the bytes parsed so far and the total, and with
  /// done == total once parsing is over and the graph is being built; may be
  /// empty.
  std::function<void(std::size_t done, std::size_t total)> progress;
  /// Bytes between two progress calls.
  std::size_t progressStep = std::size_t{32} << 20;
  /// Readers that split their input over the bulk threads give each thread
  /// at least this many bytes, and read a smaller input on one; lowered by
  /// tests. The result is the same for every value.
  std::size_t partBytes = std::size_t{1} << 20;
  /// Edge lists whose labels are all numbers may hold them as numbers (4
  /// bytes per node instead of the text and its end) until the caller calls
  /// LabelList::spell(), which it must before it reads a label.
  bool numericLabels = false;
  /// Called with a one-line notice about how the input was read (a first row
  /// taken as a header); may be empty. The text has no "yelmora:" prefix.
  std::function<void(const std::string& text)> notice;
  /// Called with a one-line warning (labels that are not unique, so the ids
  /// are written); may be empty.
  std::function<void(const std::string& text)> warning;
  /// The node attribute written as each node's label: empty for the format's
  /// own (`label` in GML, GEXF and Pajek, `name` then `label` data in
  /// GraphML), "id" for the ids themselves.
  std::string labelAttribute;
  /// Tables (edge lists): whether the first row is a header, and which two
  /// columns hold the ends, by name or 1-based number (empty: the first two,
  /// or the pair the header names).
  HeaderRow header = HeaderRow::AUTO;
  std::vector<std::string> columns;
  /// Edge lists: rows may have any number of fields, the ends taken from
  /// each and the rest ignored (what naming the format asks for). By default
  /// a text whose rows do not all have the same number of fields (one field
  /// for a node alone aside) is refused as not an edge list.
  bool anyRowLength = false;
};

/// Keys and values of the attributes a file declared (GraphML keys, GEXF
/// attributes, GML keys), kept so that a writer of a format that can hold
/// them gives the user back everything they had.
struct GraphAttributes {
  struct Key {
    std::string id;     ///< the key's id in the file (GraphML `id`)
    std::string domain; ///< "node", "edge", "graph" or "all"
    std::string name;   ///< attr.name, may be empty
    std::string type;   ///< attr.type ("string", "double", ...), may be empty
    bool hasDefault = false;
    std::string defaultValue;
  };
  struct Value {
    std::uint32_t key;      ///< index into `keys`
    std::string_view value; ///< points into the GraphInput's storage
  };
  std::vector<Key> keys;
  std::vector<Value> graphValues;
  /// Node i's values are nodeValues[nodeBegin[i], nodeBegin[i + 1]); empty
  /// when no node has a value. The same for edges, in edge order.
  std::vector<std::uint64_t> nodeBegin;
  std::vector<Value> nodeValues;
  std::vector<std::uint64_t> edgeBegin;
  std::vector<Value> edgeValues;
};

/// A root graph built by a reader, owned here, and its node labels.
///
/// Nodes were created in input order, so the node with id i is the i-th node
/// of graph->nodes() and its label is labels[i]. The labels and ids hold
/// their own text.
struct GraphInput {
  std::unique_ptr<Graph> graph;
  /// What the writers call each node: unique, one per node.
  LabelList labels;
  /// The nodes' ids in the file where the labels are something else (a
  /// `label` attribute); empty when the labels are the ids.
  LabelList ids;
  /// Whether the file declared its edges directed (GraphML); the measure
  /// ignores directions, the GraphML writer keeps them.
  bool directed = false;
  /// Per edge, in edge order, 1 where that edge is directed; empty when every
  /// edge follows `directed`.
  std::vector<std::uint8_t> edgeDirected;
  /// The file's attributes, or null when it had none.
  std::shared_ptr<const GraphAttributes> attributes;
  /// Whatever else a caller that fills this object itself wants kept alive
  /// with it; the readers leave it empty.
  std::shared_ptr<const void> storage;

  /// The id of node i in the file.
  std::string_view id(std::size_t i) const { return ids.empty() ? labels[i] : ids[i]; }
  /// Whether edge i (in edge order) is directed.
  bool isDirected(std::size_t i) const {
    return edgeDirected.empty() ? directed : edgeDirected[i] != 0;
  }
};

} // namespace ymr::io

#endif // YELMORA_IO_GRAPHINPUT_H
