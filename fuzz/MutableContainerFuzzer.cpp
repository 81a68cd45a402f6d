// Differential fuzzing of MutableContainer<double> and MutableContainer<bool>
// against a plain std::map model. The input bytes decode into a sequence of
// operations (set at ids near, far from or equal to earlier ones, with default
// and non-default values, NaN and signed zeros included; setAll; both forms of
// get; findAll). After every operation the container must answer what the model
// answers: the value of every probed id, the not-default flag, the count, and
// the ids of findAll taken as a set. Whatever dense or sparse form the container
// chose on the way must be invisible, except where findAll's answer for "ids
// that differ from v" legitimately depends on it: default-valued ids of the
// dense range may then appear too, and nothing else may.
#include <yelmora/GraphElements.h>
#include <yelmora/MutableContainer.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

namespace {

using ymr::INVALID_ID;
constexpr unsigned int LAST_ID = INVALID_ID - 1;
// Each step re-checks the whole contents, so a step costs the container's size;
// capping the steps keeps one input well under a millisecond.
constexpr int MAX_STEPS = 160;

[[noreturn]] void fail(const char* what, unsigned int id) {
  std::fprintf(stderr, "MutableContainer disagrees with the model: %s (id %u)\n", what, id);
  std::abort();
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameValue(double a, double b) {
  return sameBits(a, b);
}
bool sameValue(bool a, bool b) {
  return a == b;
}

double pickValue(FuzzedDataProvider& in, double) {
  static const double table[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.5,
                                 0.5,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::max(),
                                 1e-300};
  unsigned char pick = in.ConsumeIntegral<unsigned char>();
  if (pick < 200)
    return table[pick % (sizeof table / sizeof table[0])];
  // Any bit pattern, NaN payloads included.
  std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool pickValue(FuzzedDataProvider& in, bool) {
  return in.ConsumeBool();
}

bool isNaN(double v) {
  return std::isnan(v);
}
bool isNaN(bool) {
  return false;
}

// The reference: only ids whose value differs from the default are kept,
// which is what the container promises to report. A value is the default when
// it equals it by == with the same sign (a stored -0.0 is kept beside a 0.0
// default), or when both are NaN (a NaN default could otherwise never be
// restored, and every slot of the dense form would count as set).
template <typename T>
struct Model {
  T defaultValue = T();
  std::map<unsigned int, T> values;

  bool isDefault(T v) const {
    return ymr::StoredType<T>::equal(v, defaultValue) || (isNaN(v) && isNaN(defaultValue));
  }
  void set(unsigned int id, T v) {
    if (isDefault(v))
      values.erase(id);
    else
      values[id] = v;
  }
  void setAll(T v) {
    values.clear();
    defaultValue = v;
  }
  T get(unsigned int id) const {
    auto it = values.find(id);
    return it == values.end() ? defaultValue : it->second;
  }
};

std::vector<unsigned int> drain(ymr::Iterator<unsigned int>* it, const char* what) {
  std::vector<unsigned int> ids;
  std::set<unsigned int> seen;
  while (it->hasNext()) {
    unsigned int id = it->next();
    if (!seen.insert(id).second)
      fail(what, id);
    ids.push_back(id);
    if (ids.size() > 100000000u)
      fail("findAll does not end", id);
  }
  delete it;
  return ids;
}

template <typename T>
void checkFindAll(const ymr::MutableContainer<T>& c, const Model<T>& m, T probe) {
  // The default with equal == true cannot be enumerated: null, both forms.
  if (ymr::Iterator<unsigned int>* none = c.findAll(m.defaultValue, true)) {
    delete none;
    fail("findAll(default, true) returned an iterator", 0);
  }

  ymr::Iterator<unsigned int>* all = c.findAll(m.defaultValue, false);
  if (all == nullptr)
    fail("findAll(default, false) returned null", 0);
  std::vector<unsigned int> ids = drain(all, "findAll(default, false) repeats an id");
  for (unsigned int id : ids) {
    if (m.values.count(id) == 0)
      fail("findAll(default, false) yields a default-valued id", id);
  }
  if (ids.size() != m.values.size())
    fail("findAll(default, false) misses a non-default id", 0);

  if (m.isDefault(probe))
    return;
  ymr::Iterator<unsigned int>* eq = c.findAll(probe, true);
  if (eq == nullptr)
    fail("findAll(v, true) returned null for a non-default v", 0);
  std::set<unsigned int> expected;
  for (const auto& [id, v] : m.values)
    if (ymr::StoredType<T>::equal(v, probe))
      expected.insert(id);
  std::vector<unsigned int> got = drain(eq, "findAll(v, true) repeats an id");
  if (std::set<unsigned int>(got.begin(), got.end()) != expected)
    fail("findAll(v, true) differs from the model", 0);

  ymr::Iterator<unsigned int>* ne = c.findAll(probe, false);
  if (ne == nullptr)
    fail("findAll(v, false) returned null", 0);
  std::vector<unsigned int> differ = drain(ne, "findAll(v, false) repeats an id");
  std::set<unsigned int> differSet(differ.begin(), differ.end());
  for (const auto& [id, v] : m.values)
    if (!ymr::StoredType<T>::equal(v, probe) && differSet.count(id) == 0)
      fail("findAll(v, false) misses an id whose value differs from v", id);
  for (unsigned int id : differ) {
    auto it = m.values.find(id);
    if (it != m.values.end() && ymr::StoredType<T>::equal(it->second, probe))
      fail("findAll(v, false) yields an id that holds v", id);
    // Only the dense form may add default-valued ids, and those compare
    // unequal to v by construction (v is not the default).
  }
}

template <typename T>
void checkId(const ymr::MutableContainer<T>& c, const Model<T>& m, unsigned int id) {
  T expected = m.get(id);
  if (!sameValue(c.get(id), expected))
    fail("get(i) differs from the model", id);
  bool notDefault = !m.values.count(id);
  T v = c.get(id, notDefault);
  if (!sameValue(v, expected))
    fail("get(i, notDefault) differs from the model", id);
  if (notDefault != (m.values.count(id) != 0))
    fail("get(i, notDefault) reports the wrong flag", id);
}

template <typename T>
void checkAll(const ymr::MutableContainer<T>& c, const Model<T>& m, unsigned int lastId, T probe) {
  if (c.numberOfNonDefaultValues() != m.values.size())
    fail("numberOfNonDefaultValues differs from the model", 0);
  for (const auto& entry : m.values)
    checkId(c, m, entry.first);
  for (unsigned int id : {0u, LAST_ID, lastId, lastId + 1, lastId - 1})
    if (id != INVALID_ID)
      checkId(c, m, id);
  checkFindAll(c, m, probe);
}

unsigned int pickId(FuzzedDataProvider& in, unsigned int& cursor,
                    const std::map<unsigned int, bool>& used) {
  unsigned int id = cursor;
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
  case 0: // next to the previous id, either side
  case 1: {
    int delta = in.ConsumeIntegralInRange<int>(-12, 12);
    long long next = static_cast<long long>(cursor) + delta;
    id = static_cast<unsigned int>(next < 0 ? 0 : next > LAST_ID ? LAST_ID : next);
    break;
  }
  case 2: // a jump within a few thresholds of the compaction check
    id = cursor + in.ConsumeIntegralInRange<unsigned int>(0, 400);
    break;
  case 3: // anywhere in the id space
    id = in.ConsumeIntegral<unsigned int>();
    break;
  case 4: // an id used before
    if (!used.empty()) {
      auto it = used.begin();
      std::advance(it, in.ConsumeIntegralInRange<size_t>(0, used.size() - 1));
      id = it->first;
    }
    break;
  default: // the ends of the id space
    id = in.ConsumeBool() ? 0 : LAST_ID;
    break;
  }
  if (id == INVALID_ID)
    id = LAST_ID;
  cursor = id;
  return id;
}

template <typename T>
void run(FuzzedDataProvider& in) {
  ymr::MutableContainer<T> c;
  Model<T> m;
  std::map<unsigned int, bool> used;
  unsigned int cursor = 0;
  checkAll(c, m, cursor, T(true));
  for (int step = 0; step < MAX_STEPS && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: { // a new default, NaN included
      T v = pickValue(in, T());
      c.setAll(v);
      m.setAll(v);
      used.clear();
      break;
    }
    case 1: { // reset an id to the default, through the default or an equal value
      unsigned int id = pickId(in, cursor, used);
      T v = m.defaultValue;
      if constexpr (std::is_same_v<T, double>) {
        if (v == 0.0 && in.ConsumeBool())
          v = -v; // -0.0 == 0.0: a reset as well
        if (std::isnan(v) && in.ConsumeBool())
          v = -std::numeric_limits<double>::quiet_NaN(); // any NaN stands for a NaN default
      }
      c.set(id, v);
      m.set(id, v);
      break;
    }
    case 2: { // look up without changing anything
      checkId(c, m, pickId(in, cursor, used));
      continue;
    }
    default: {
      unsigned int id = pickId(in, cursor, used);
      T v = pickValue(in, T());
      c.set(id, v);
      m.set(id, v);
      used[id] = true;
      break;
    }
    }
    T probe = pickValue(in, T());
    checkAll(c, m, cursor, probe);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool())
    run<double>(in);
  else
    run<bool>(in);
  return 0;
}
