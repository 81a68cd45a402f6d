// Collection of an attributed graph: the id table, the values in CSR form,
// the label key, the hand-over to buildGraph.
#include "formats/GraphCollector.h"

#include <yelmora/io/MessageText.h>

#include <algorithm>
#include <functional>

namespace ymr::io::detail {

namespace {

constexpr std::uint32_t NONE = GraphCollector::NO_KEY;

// A key of domain "all" serves nodes too; key() gives that domain to a key made without a scope.
bool isNodeDomain(const std::string& domain) {
  return domain == "node" || domain == "all";
}

// One CSR row per element: `begin` stays empty until the first value, so that
// a file without values costs nothing per element.
void rowAdded(std::vector<std::uint64_t>& begin,
              const std::vector<GraphAttributes::Value>& values) {
  // The row starts where the values end now, so this has to run before the first value of the new
  // element is added.
  if (!begin.empty())
    begin.push_back(values.size());
}

// The value goes to the newest element, so `rows` must already count that element.
void valueAdded(std::vector<std::uint64_t>& begin, std::vector<GraphAttributes::Value>& values,
                std::uint64_t rows, GraphAttributes::Value value) {
  // No value came before this one, so all rows so far start at 0. If the third node is the first
  // with values and has two, `begin` is {0, 0, 0}; a fourth node without values and the closing
  // entry make it {0, 0, 0, 2, 2}.
  if (begin.empty())
    begin.assign(rows, 0);
  values.push_back(value);
}

// The extra entry ends the last row, so that row n can be read as begin[n] to begin[n + 1] for the
// last element too.
void closeRows(std::vector<std::uint64_t>& begin,
               const std::vector<GraphAttributes::Value>& values) {
  if (!begin.empty())
    begin.push_back(values.size());
}

// The separator keeps the pairs "ab", "c" and "a", "bc" apart, which plain joining would merge.
std::string scopedId(std::string_view scope, std::string_view id) {
  std::string joined(scope);
  joined += '\x01';
  joined += id;
  return joined;
}

} // namespace

// The slot count starts as a power of two and grow() doubles it, which lets a mask of size - 1
// stand in for the remainder.
GraphCollector::GraphCollector(const InputBuffer& input, const ReadOptions& options)
    : input(input), options(options), storage(std::make_shared<Storage>()), slots(1024, 0) {}

void GraphCollector::fail(TextPosition at, const std::string& what) const {
  throw InputError(input.name() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                   ": " + what);
}

// Rehashes the ids, since a slot keeps just the upper half of the hash. The entries are distinct,
// so finding a free slot is enough and no texts are compared; the tags stay valid because they
// don't depend on the table size.
void GraphCollector::grow() {
  std::vector<std::uint64_t> larger(slots.size() * 2, 0);
  const std::size_t mask = larger.size() - 1;
  for (const std::uint64_t slot : slots) {
    if (slot == 0)
      continue;
    const std::string_view id = symbols[(slot & 0xFFFFFFFFu) - 1];
    std::size_t at = std::hash<std::string_view>{}(id)&mask;
    while (larger[at] != 0)
      at = (at + 1) & mask;
    larger[at] = slot;
  }
  slots.swap(larger);
}

// The number of `id` when it is the numbering prefix followed by a canonical
// decimal (no sign, no leading zero, at most 9 digits), else -1. The prefix is
// the first numbered id's ("" for networkx's 0, 1, ..., "n" for igraph's and
// graph-tool's n0, n1, ...).
std::int64_t GraphCollector::numbered(std::string_view id) {
  std::size_t digits = id.size();
  while (digits > 0 && id[digits - 1] >= '0' && id[digits - 1] <= '9')
    --digits;
  const std::size_t count = id.size() - digits;
  // "07" is refused because it would share the array entry of "7" although the two are different
  // ids. Nine digits keep the value below 10^9.
  if (count == 0 || count > 9 || (id[digits] == '0' && count > 1))
    return -1;
  const std::string_view prefix = id.substr(0, digits);
  if (!prefixChosen) {
    numberPrefix = std::string(prefix);
    prefixChosen = true;
  } else if (prefix != numberPrefix) {
    return -1;
  }
  std::int64_t value = 0;
  for (std::size_t i = digits; i < id.size(); ++i)
    value = value * 10 + (id[i] - '0');
  return value;
}

// Gives an id its symbol number, counted from 0 in the order ids are first met, whether in a node
// or an edge. The node number is separate and stands in symbolNode, NONE until the node is
// declared.
std::uint32_t GraphCollector::symbol(std::string_view id, bool& isNew) {
  // Numbered ids take an array indexed by their number while it stays within
  // a few slots per symbol: one cache miss instead of a probe and a compare.
  // An id lives in the array or in the table, so both are asked.
  const std::int64_t number = numbered(id);
  if (number >= 0 && static_cast<std::uint64_t>(number) < byNumber.size() &&
      byNumber[static_cast<std::size_t>(number)] != NONE) {
    isNew = false;
    return byNumber[static_cast<std::size_t>(number)];
  }
  // The limit grows with the symbols: numbers below 1024 fit at the start, those below 5024 once
  // there are 1000 symbols.
  const bool fitsArray =
      number >= 0 && static_cast<std::uint64_t>(number) < 4 * symbols.size() + 1024;
  if (fitsArray && byTextCount == 0) {
    // Nothing is in the table yet, so the id is new.
    const auto at = static_cast<std::size_t>(number);
    if (at >= byNumber.size())
      byNumber.resize(std::max(at + 1, byNumber.size() * 2), NONE);
    isNew = true;
    const auto next = static_cast<std::uint32_t>(symbols.size());
    symbols.push_back(storage->arena.store(id));
    symbolNode.push_back(NONE);
    byNumber[at] = next;
    return next;
  }
  // Even an id that fits the array is looked up here first, as it may have entered the table when
  // the limit was lower: "5000" as the first id goes to the table, yet would fit the array 1000
  // symbols later.
  const std::size_t hash = std::hash<std::string_view>{}(id);
  // A slot holds the upper half of the hash above the symbol number plus one; the plus one leaves
  // 0 to mean an empty slot. The tag spares most text comparisons.
  const std::uint64_t tag = static_cast<std::uint64_t>(hash >> 32) << 32;
  const std::size_t mask = slots.size() - 1;
  std::size_t at = hash & mask;
  // The probe ends because the table is kept at most half full, so there is an empty slot to
  // reach.
  for (; slots[at] != 0; at = (at + 1) & mask) {
    if ((slots[at] & ~std::uint64_t{0xFFFFFFFFu}) != tag)
      continue;
    const auto found = static_cast<std::uint32_t>((slots[at] & 0xFFFFFFFFu) - 1);
    if (symbols[found] == id) {
      isNew = false;
      return found;
    }
  }
  isNew = true;
  const auto next = static_cast<std::uint32_t>(symbols.size());
  symbols.push_back(storage->arena.store(id));
  symbolNode.push_back(NONE);
  // The probe has shown the id to be new, so it may go to the array; the free slot found stays
  // empty.
  if (fitsArray) {
    const auto index = static_cast<std::size_t>(number);
    if (index >= byNumber.size())
      byNumber.resize(std::max(index + 1, byNumber.size() * 2), NONE);
    byNumber[index] = next;
    return next;
  }
  ++byTextCount;
  slots[at] = tag | (std::uint64_t{next} + 1);
  if (byTextCount * 2 > slots.size())
    grow();
  return next;
}

void GraphCollector::addNode(std::string_view id, TextPosition at) {
  if (nodeSymbol.size() >= options.maxElements)
    fail(at, "more than " + std::to_string(options.maxElements) + " nodes");
  bool isNew = false;
  const std::uint32_t s = symbol(id, isNew);
  // A symbol may exist already because an edge named it; only one that has a node number makes a
  // duplicate.
  if (symbolNode[s] != NONE)
    fail(at, "duplicate node id " + quotedText(id));
  symbolNode[s] = static_cast<std::uint32_t>(nodeSymbol.size());
  nodeSymbol.push_back(s);
  rowAdded(storage->attributes.nodeBegin, storage->attributes.nodeValues);
}

void GraphCollector::addEdge(std::string_view source, std::string_view target, bool directed,
                             TextPosition at) {
  if (edges.size() >= options.maxElements)
    fail(at, "more than " + std::to_string(options.maxElements) + " edges");
  // An undeclared end is a symbol without a node; the 2^32 - 1 symbols that
  // fit are more than a valid file of maxElements nodes can name.
  if (symbols.size() >= MAX_GRAPH_ELEMENTS)
    fail(at, "more than " + std::to_string(MAX_GRAPH_ELEMENTS) + " distinct node ids");
  // The ends are stored as symbol numbers, since the nodes may be declared later; finish() turns
  // them into node numbers.
  std::uint32_t ends[2];
  const std::string_view ids[2] = {source, target};
  for (int i = 0; i < 2; ++i) {
    bool isNew = false;
    ends[i] = symbol(ids[i], isNew);
    // Noting the first mention is enough, as later edges with the same id depend on the same
    // declaration. An error then points to that first place.
    if (isNew)
      forward.push_back({ends[i], i == 1, at});
  }
  // Directions are stored per edge from the first edge that departs from the default. If that is
  // the third edge of an undirected graph, the two before it are filled in as 0 and it adds a 1.
  if (!perEdgeDirection && directed != defaultDirected) {
    perEdgeDirection = true;
    edgeDirected.assign(edges.size(), defaultDirected ? 1 : 0);
  }
  if (perEdgeDirection)
    edgeDirected.push_back(directed ? 1 : 0);
  edges.emplace_back(node(ends[0]), node(ends[1]));
  rowAdded(storage->attributes.edgeBegin, storage->attributes.edgeValues);
}

// A key is made on first use, so values may refer to it before its declaration. `keys` and
// `keyDeclared` grow together, which makes the index valid for both.
std::uint32_t GraphCollector::key(std::string_view scope, std::string_view id) {
  auto [found, isNew] =
      keyIndex.try_emplace(scopedId(scope, id), static_cast<std::uint32_t>(keyDeclared.size()));
  if (isNew) {
    GraphAttributes::Key made;
    made.id = std::string(id);
    made.domain = scope.empty() ? "all" : std::string(scope);
    storage->attributes.keys.push_back(std::move(made));
    keyDeclared.push_back(false);
  }
  return found->second;
}

// Fills in the entry in place, so values already stored under its index stay right. A second
// declaration returns false and leaves the first as it was.
bool GraphCollector::declareKey(std::string_view scope, GraphAttributes::Key declared) {
  const std::uint32_t index = key(scope, declared.id);
  if (keyDeclared[index])
    return false;
  keyDeclared[index] = true;
  storage->attributes.keys[index] = std::move(declared);
  return true;
}

// A node or edge value belongs to the element added last, so it has to come after its addNode or
// addEdge and before the next one.
void GraphCollector::addValue(Owner owner, std::uint32_t key, std::string_view value) {
  GraphAttributes& attributes = storage->attributes;
  const GraphAttributes::Value stored{key, storage->arena.store(value)};
  switch (owner) {
  case Owner::GRAPH:
    attributes.graphValues.push_back(stored);
    break;
  case Owner::NODE:
    valueAdded(attributes.nodeBegin, attributes.nodeValues, nodeSymbol.size(), stored);
    break;
  case Owner::EDGE:
    valueAdded(attributes.edgeBegin, attributes.edgeValues, edges.size(), stored);
    break;
  }
}

// NONE means that no attribute supplies the labels. An attribute asked for by the options must
// exist, or this fails; the fallback names may all be missing.
std::uint32_t GraphCollector::chooseLabelKey(const std::vector<std::string_view>& fallback,
                                             TextPosition graphAt, std::uint32_t ownLabel) const {
  const std::vector<GraphAttributes::Key>& keys = storage->attributes.keys;
  const std::string& wanted = options.labelAttribute;
  if (wanted == "id")
    return NONE;
  if (wanted.empty()) {
    if (ownLabel != NO_KEY)
      return ownLabel;
    // A declared key that no node uses (igraph declares `name` for graphs
    // without names) gives way to the next.
    std::vector<bool> used(keys.size(), false);
    for (const GraphAttributes::Value& value : storage->attributes.nodeValues)
      used[value.key] = true;
    // The order of `fallback` decides before the order of the keys: a key with the first name wins
    // even if one with the second name was declared earlier.
    for (const std::string_view name : fallback)
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (used[k] && isNodeDomain(keys[k].domain) && keys[k].name == name)
          return static_cast<std::uint32_t>(k);
    return NONE;
  }
  // All names are tried before any id, so a key named as wanted wins over an earlier one that
  // merely has that id.
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (isNodeDomain(keys[k].domain) && keys[k].name == wanted)
      return static_cast<std::uint32_t>(k);
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (isNodeDomain(keys[k].domain) && keys[k].id == wanted)
      return static_cast<std::uint32_t>(k);
  std::string known;
  for (const GraphAttributes::Key& k : keys)
    if (isNodeDomain(k.domain))
      known += (known.empty() ? "" : ", ") + shownText(k.name.empty() ? k.id : k.name);
  fail(graphAt, "no node attribute " + quotedText(wanted) + " to take the labels from (" +
                    (known.empty() ? std::string("the file has no node attributes")
                                   : "node attributes: " + known) +
                    ")");
}

// Moves the collected data out and releases the tables, so it can be called once, after the last
// element. The references are checked first, while symbolNode and the positions are still there.
GraphInput GraphCollector::finish(const std::vector<std::string_view>& fallback,
                                  TextPosition graphAt, std::uint32_t ownLabel) {
  for (const ForwardReference& reference : forward)
    if (symbolNode[reference.symbol] == NONE)
      fail(reference.at, std::string("<edge> ") + (reference.target ? "target " : "source ") +
                             quotedText(symbols[reference.symbol]) + " is not a declared node");
  GraphAttributes& attributes = storage->attributes;
  closeRows(attributes.nodeBegin, attributes.nodeValues);
  closeRows(attributes.edgeBegin, attributes.edgeValues);

  ParsedGraph parsed;
  parsed.source = input.name();
  parsed.directed = defaultDirected;
  parsed.edgeDirected = std::move(edgeDirected);
  // Nodes declared in the order their ids were first met (the usual case:
  // nodes before edges) keep their symbol numbers; otherwise both move.
  bool reordered = false;
  // If an edge from a to b comes before the nodes b and a, the symbols are a = 0 and b = 1 but
  // nodeSymbol is {1, 0}. The ids then become b, a and the edge (0, 1) becomes (1, 0).
  for (std::size_t n = 0; n < nodeSymbol.size() && !reordered; ++n)
    reordered = nodeSymbol[n] != n;
  if (reordered) {
    parsed.ids.resize(nodeSymbol.size());
    for (std::size_t n = 0; n < nodeSymbol.size(); ++n)
      parsed.ids[n] = symbols[nodeSymbol[n]];
    for (std::pair<node, node>& ends : edges)
      ends = {node(symbolNode[ends.first.id]), node(symbolNode[ends.second.id])};
    std::vector<std::string_view>().swap(symbols);
  } else {
    parsed.ids = std::move(symbols);
  }
  // Swapping with an empty vector gives the memory back before the graph is built; clear() would
  // keep the capacity.
  std::vector<std::uint64_t>().swap(slots);
  std::vector<std::uint32_t>().swap(byNumber);
  std::vector<std::uint32_t>().swap(symbolNode);
  std::vector<std::uint32_t>().swap(nodeSymbol);
  parsed.edges = std::move(edges);

  const std::uint32_t labelKey = chooseLabelKey(fallback, graphAt, ownLabel);
  if (labelKey != NONE && !attributes.nodeBegin.empty()) {
    // A node without the attribute keeps an empty name. If a node has several values for the key,
    // the last one stands.
    parsed.names.resize(parsed.ids.size());
    bool any = false;
    for (std::size_t n = 0; n < parsed.ids.size(); ++n)
      for (std::uint64_t v = attributes.nodeBegin[n]; v < attributes.nodeBegin[n + 1]; ++v)
        if (attributes.nodeValues[v].key == labelKey) {
          parsed.names[n] = attributes.nodeValues[v].value;
          any = true;
        }
    // With no name found the vector goes back to empty, rather than holding an empty name for each
    // node.
    if (!any)
      std::vector<std::string_view>().swap(parsed.names);
  }
  // This pointer leads to the attributes but shares ownership of the whole storage, so the arena
  // behind the values lives as long as they do.
  if (!attributes.keys.empty() || !attributes.graphValues.empty())
    parsed.attributes = std::shared_ptr<const GraphAttributes>(storage, &storage->attributes);
  parsed.storage = storage;
  if (options.progress)
    options.progress(input.bytes().size(), input.bytes().size());
  return buildGraph(std::move(parsed), options);
}

} // namespace ymr::io::detail
