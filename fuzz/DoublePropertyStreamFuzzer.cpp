// Fuzzing of the raw byte reads of DoubleProperty (readNodeValue,
// readNodeDefaultValue and the edge forms) on arbitrary streams.
//
// The input is split into a stream of bytes and a sequence of operations on
// one property: raw reads of node and edge values and defaults at ids near and
// far apart, typed writes, a stream that is failed on purpose or cleared
// again, and write/read round trips into a second property. A model keeps the
// stream position and what each element must hold. After every operation:
//  - a read succeeds exactly when the stream was good and 8 bytes were left,
//    and a failed read changes nothing;
//  - every element reads back as written, bit for bit (a value that stands
//    for the default, by == with the same sign or as a NaN against a NaN
//    default, is the default), and writeNodeValue
//    gives those 8 bytes;
//  - the count of non-default elements equals the length of their enumeration
//    and the model's count, and the enumeration yields exactly the model's ids.
#include <yelmora/DoubleProperty.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr unsigned int LAST_ID = 4294967294u;
constexpr int MAX_STEPS = 120;

[[noreturn]] void fail(const char* kind, const char* what, unsigned int id) {
  std::fprintf(stderr, "DoubleProperty raw %s form: %s (id %u)\n", kind, what, id);
  std::abort();
}

std::uint64_t bitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

double fromBytes(const char* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// What one kind of element (nodes or edges) of the property must hold: only
// values that differ from the default are kept, as the property does. A value
// is the default when it equals it by == with the same sign (a -0.0 is kept
// beside a 0.0 default), or when both are NaN: a NaN default
// read from a stream must still let elements be reset to it.
struct KindModel {
  double defaultValue = 0.0;
  std::map<unsigned int, double> values;

  bool isDefault(double v) const {
    return ymr::StoredType<double>::equal(v, defaultValue) ||
           (std::isnan(v) && std::isnan(defaultValue));
  }
  void set(unsigned int id, double v) {
    if (isDefault(v))
      values.erase(id);
    else
      values[id] = v;
  }
  void setAll(double v) {
    values.clear();
    defaultValue = v;
  }
  double get(unsigned int id) const {
    auto it = values.find(id);
    return it == values.end() ? defaultValue : it->second;
  }
};

// Node and edge forms of the property behind one interface, so that each check
// is written once.
template <typename Elt>
struct Kind;

template <>
struct Kind<ymr::node> {
  static constexpr const char* NAME = "node";
  static double get(const ymr::DoubleProperty& p, unsigned int id) {
    return p.getNodeValue(ymr::node(id));
  }
  static double getDefault(const ymr::DoubleProperty& p) { return p.getNodeDefaultValue(); }
  static void set(ymr::DoubleProperty& p, unsigned int id, double v) {
    p.setNodeValue(ymr::node(id), v);
  }
  static bool read(ymr::DoubleProperty& p, std::istream& in, unsigned int id) {
    return p.readNodeValue(in, ymr::node(id));
  }
  static bool readDefault(ymr::DoubleProperty& p, std::istream& in) {
    return p.readNodeDefaultValue(in);
  }
  static void write(const ymr::DoubleProperty& p, std::ostream& out, unsigned int id) {
    p.writeNodeValue(out, ymr::node(id));
  }
  static void writeDefault(const ymr::DoubleProperty& p, std::ostream& out) {
    p.writeNodeDefaultValue(out);
  }
  static unsigned int count(const ymr::DoubleProperty& p) {
    return p.numberOfNonDefaultValuatedNodes(nullptr);
  }
  static ymr::Iterator<ymr::node>* enumerate(const ymr::DoubleProperty& p) {
    return p.getNonDefaultValuatedNodes(nullptr);
  }
};

template <>
struct Kind<ymr::edge> {
  static constexpr const char* NAME = "edge";
  static double get(const ymr::DoubleProperty& p, unsigned int id) {
    return p.getEdgeValue(ymr::edge(id));
  }
  static double getDefault(const ymr::DoubleProperty& p) { return p.getEdgeDefaultValue(); }
  static void set(ymr::DoubleProperty& p, unsigned int id, double v) {
    p.setEdgeValue(ymr::edge(id), v);
  }
  static bool read(ymr::DoubleProperty& p, std::istream& in, unsigned int id) {
    return p.readEdgeValue(in, ymr::edge(id));
  }
  static bool readDefault(ymr::DoubleProperty& p, std::istream& in) {
    return p.readEdgeDefaultValue(in);
  }
  static void write(const ymr::DoubleProperty& p, std::ostream& out, unsigned int id) {
    p.writeEdgeValue(out, ymr::edge(id));
  }
  static void writeDefault(const ymr::DoubleProperty& p, std::ostream& out) {
    p.writeEdgeDefaultValue(out);
  }
  static unsigned int count(const ymr::DoubleProperty& p) {
    return p.numberOfNonDefaultValuatedEdges(nullptr);
  }
  static ymr::Iterator<ymr::edge>* enumerate(const ymr::DoubleProperty& p) {
    return p.getNonDefaultValuatedEdges(nullptr);
  }
};

template <typename Elt>
void checkElement(const ymr::DoubleProperty& p, const KindModel& m, unsigned int id) {
  using K = Kind<Elt>;
  const std::uint64_t expected = bitsOf(m.get(id));
  if (bitsOf(K::get(p, id)) != expected)
    fail(K::NAME, "the value does not read back as written", id);
  std::ostringstream out;
  K::write(p, out, id);
  const std::string bytes = out.str();
  if (bytes.size() != sizeof(double) || bitsOf(fromBytes(bytes.data())) != expected)
    fail(K::NAME, "the written bytes differ from the value", id);
}

template <typename Elt>
void checkKind(const ymr::DoubleProperty& p, const KindModel& m, unsigned int probe) {
  using K = Kind<Elt>;
  if (bitsOf(K::getDefault(p)) != bitsOf(m.defaultValue))
    fail(K::NAME, "the default differs from the one read", 0);
  std::ostringstream out;
  K::writeDefault(p, out);
  if (out.str().size() != sizeof(double) ||
      bitsOf(fromBytes(out.str().data())) != bitsOf(m.defaultValue))
    fail(K::NAME, "the written default differs from the default", 0);

  std::unique_ptr<ymr::Iterator<Elt>> it(K::enumerate(p));
  std::set<unsigned int> listed;
  while (it->hasNext()) {
    unsigned int id = it->next().id;
    if (listed.size() > m.values.size() + 1000000)
      fail(K::NAME, "the enumeration does not end", id);
    if (!listed.insert(id).second)
      fail(K::NAME, "the enumeration repeats an element", id);
  }
  const unsigned int count = K::count(p);
  if (count != listed.size())
    fail(K::NAME, "the count differs from the enumeration", count);
  if (count != m.values.size())
    fail(K::NAME, "the count differs from the elements set", count);
  for (const auto& entry : m.values) {
    if (listed.count(entry.first) == 0)
      fail(K::NAME, "the enumeration misses an element set", entry.first);
    checkElement<Elt>(p, m, entry.first);
  }
  checkElement<Elt>(p, m, probe);
  checkElement<Elt>(p, m, 0);
}

unsigned int pickId(FuzzedDataProvider& in, unsigned int& cursor) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
  case 0:
  case 1:
    cursor += in.ConsumeIntegralInRange<unsigned int>(0, 20);
    break;
  case 2:
    cursor = in.ConsumeIntegralInRange<unsigned int>(0, 64);
    break;
  default:
    cursor = in.ConsumeIntegralInRange<unsigned int>(0, LAST_ID);
    break;
  }
  if (cursor > LAST_ID)
    cursor = LAST_ID;
  return cursor;
}

double pickValue(FuzzedDataProvider& in) {
  static const double table[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -2.5,
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
  if (in.ConsumeBool())
    return table[in.ConsumeIntegralInRange<size_t>(0, sizeof table / sizeof table[0] - 1)];
  std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// One raw read, checked against the stream as the model sees it.
template <typename Elt>
void rawRead(ymr::DoubleProperty& p, KindModel& m, std::istringstream& stream,
             const std::string& bytes, bool isDefault, unsigned int id) {
  using K = Kind<Elt>;
  const bool good = !stream.fail() && !stream.bad();
  const std::streamoff pos = good ? static_cast<std::streamoff>(stream.tellg()) : -1;
  const bool expected = good && pos >= 0 && static_cast<size_t>(pos) + 8 <= bytes.size();
  const bool ok = isDefault ? K::readDefault(p, stream) : K::read(p, stream, id);
  if (ok != expected)
    fail(K::NAME, ok ? "a read succeeded without 8 good bytes" : "a read of 8 good bytes failed",
         id);
  if (!ok)
    return;
  const double v = fromBytes(bytes.data() + pos);
  if (isDefault)
    m.setAll(v);
  else
    m.set(id, v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 1024));
  std::istringstream stream(bytes);

  ymr::DoubleProperty prop(nullptr, "fuzzed");
  KindModel nodes;
  KindModel edges;
  unsigned int cursor = 0;
  for (int step = 0; step < MAX_STEPS && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
    case 1:
      rawRead<ymr::node>(prop, nodes, stream, bytes, false, pickId(in, cursor));
      break;
    case 2:
    case 3:
      rawRead<ymr::edge>(prop, edges, stream, bytes, false, pickId(in, cursor));
      break;
    case 4:
      rawRead<ymr::node>(prop, nodes, stream, bytes, true, 0);
      break;
    case 5:
      rawRead<ymr::edge>(prop, edges, stream, bytes, true, 0);
      break;
    case 6: { // a typed write between raw reads
      const unsigned int id = pickId(in, cursor);
      const double v = pickValue(in);
      if (in.ConsumeBool()) {
        prop.setNodeValue(ymr::node(id), v);
        nodes.set(id, v);
      } else {
        prop.setEdgeValue(ymr::edge(id), v);
        edges.set(id, v);
      }
      break;
    }
    case 7: // a stream that went bad elsewhere must refuse every read
      stream.setstate(in.ConsumeBool() ? std::ios::failbit : std::ios::badbit);
      break;
    case 8: // a caller that clears the error and goes on reading
      stream.clear();
      if (in.ConsumeBool())
        stream.seekg(in.ConsumeIntegralInRange<std::streamoff>(
            0, static_cast<std::streamoff>(bytes.size())));
      break;
    default: { // write one node out and read it into a fresh property
      const unsigned int id = pickId(in, cursor);
      std::stringstream transfer;
      prop.writeNodeValue(transfer, ymr::node(id));
      ymr::DoubleProperty other(nullptr, "other");
      other.setAllNodeValue(nodes.defaultValue);
      if (!other.readNodeValue(transfer, ymr::node(id)))
        fail("node", "a written value could not be read back", id);
      if (bitsOf(other.getNodeValue(ymr::node(id))) != bitsOf(nodes.get(id)))
        fail("node", "a written value read back with other bits", id);
      break;
    }
    }
    checkKind<ymr::node>(prop, nodes, cursor);
    checkKind<ymr::edge>(prop, edges, cursor);
  }
  return 0;
}
