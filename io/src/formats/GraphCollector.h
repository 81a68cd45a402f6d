// GraphCollector: what the attribute-carrying readers (GraphML, GEXF) share
// between the parse and buildGraph: the node table, the edges, their
// directions, the attribute keys and values, the choice of the label key.
#ifndef YELMORA_IO_SRC_GRAPHCOLLECTOR_H
#define YELMORA_IO_SRC_GRAPHCOLLECTOR_H

#include "text/StringArena.h"
#include "text/XmlParser.h"

#include <yelmora/io/GraphInput.h>
#include <yelmora/io/detail/GraphBuilder.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ymr::io::detail {

/// Collects a graph element by element in one pass. Node ids, edge ends and
/// values are copied into one string arena (no heap string per element);
/// ids are found through an open-addressing table of 8-byte slots. Edges may
/// name nodes declared later. Errors are InputError "FILE:LINE:COLUMN: what"
/// at the position the caller gives.
class GraphCollector {
public:
  /// Which element a value belongs to.
  enum class Owner { GRAPH, NODE, EDGE };

  GraphCollector(const InputBuffer& input, const ReadOptions& options);

  /// Declares the next node; refuses a duplicate id and more than
  /// options.maxElements nodes. Its values follow through addValue.
  void addNode(std::string_view id, TextPosition at);
  /// Adds an edge between two ids, declared or not yet; refuses more than
  /// options.maxElements edges. `directed` is this edge's direction.
  void addEdge(std::string_view source, std::string_view target, bool directed, TextPosition at);
  void setDirected(bool directed) { defaultDirected = directed; }
  bool directed() const { return defaultDirected; }

  /// The index of the key called `id` among the keys of `scope` (GraphML has
  /// one id space, "", GEXF one per class), made for the domain `scope` (or
  /// "all") without a name when there is none yet: a value before, or
  /// without, its declaration.
  std::uint32_t key(std::string_view scope, std::string_view id);
  /// Declares the key `declared.id` of `scope`, filling in one made by key()
  /// before; false when it was declared already.
  bool declareKey(std::string_view scope, GraphAttributes::Key declared);
  GraphAttributes::Key& keyAt(std::uint32_t index) { return storage->attributes.keys[index]; }
  /// A value of the last node or edge added (or of the graph).
  void addValue(Owner owner, std::uint32_t key, std::string_view value);

  std::uint64_t nodeCount() const { return nodeSymbol.size(); }
  std::uint64_t edgeCount() const { return edges.size(); }

  /// No key.
  static constexpr std::uint32_t NO_KEY = 0xFFFFFFFFu;

  /// Refuses an edge end that no node declared (at the position of the edge
  /// that named it first), chooses the label key as `options.labelAttribute`
  /// says (when it is empty: `ownLabel`, the key of the format's own label,
  /// else the first node key whose name is in `fallback`; an unknown name is
  /// refused at `graphAt`), and hands everything to buildGraph.
  GraphInput finish(const std::vector<std::string_view>& fallback, TextPosition graphAt,
                    std::uint32_t ownLabel = NO_KEY);

private:
  struct Storage {
    StringArena arena;
    GraphAttributes attributes;
  };
  struct ForwardReference {
    std::uint32_t symbol;
    bool target;
    TextPosition at;
  };

  [[noreturn]] void fail(TextPosition at, const std::string& what) const;
  std::int64_t numbered(std::string_view id);
  // The symbol of `id`, a new undeclared one when it has none.
  std::uint32_t symbol(std::string_view id, bool& isNew);
  void grow();
  std::uint32_t chooseLabelKey(const std::vector<std::string_view>& fallback, TextPosition graphAt,
                               std::uint32_t ownLabel) const;

  const InputBuffer& input;
  const ReadOptions& options;
  std::shared_ptr<Storage> storage;
  // Every id met, as a node or an edge end, in order of first appearance,
  // and the node each became (NONE while undeclared).
  std::vector<std::string_view> symbols;
  std::vector<std::uint32_t> symbolNode;
  std::vector<std::uint32_t> nodeSymbol;
  // Open addressing: slot = (hash high bits << 32) | (symbol + 1), 0 = free;
  // for the ids that byNumber does not hold.
  std::vector<std::uint64_t> slots;
  std::size_t byTextCount = 0;
  // Symbol by number, for the numbered ids (see numbered()), NONE where free.
  std::vector<std::uint32_t> byNumber;
  std::string numberPrefix;
  bool prefixChosen = false;
  std::vector<ForwardReference> forward;
  std::vector<std::pair<node, node>> edges;
  bool defaultDirected = false;
  // Filled from the first edge that differs from the default on.
  bool perEdgeDirection = false;
  std::vector<std::uint8_t> edgeDirected;
  // Key ids as scope + '\x01' + id.
  std::unordered_map<std::string, std::uint32_t> keyIndex;
  std::vector<bool> keyDeclared;
};

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_GRAPHCOLLECTOR_H
