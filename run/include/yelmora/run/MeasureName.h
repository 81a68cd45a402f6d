// MeasureName: the real-valued measure a person's query names, with the one
// message every front end gives when it names none.
#ifndef YELMORA_RUN_MEASURENAME_H
#define YELMORA_RUN_MEASURENAME_H

#include <string>
#include <vector>

namespace ymr::run {

/// How resolveMeasure() ended.
enum class MeasureLookup {
  FOUND,              ///< `name` is the measure
  UNKNOWN,            ///< no way of matching fits any measure
  AMBIGUOUS,          ///< the first way that fits fits several: `candidates`
  OTHER_CATEGORY,     ///< the query is exactly a plug-in that is no real-valued measure
  MISSING_DEPENDENCY, ///< `name` fits, but a plug-in it needs is not loaded
};

/// The outcome of resolveMeasure().
struct MeasureName {
  MeasureLookup lookup = MeasureLookup::UNKNOWN;
  /// The measure found (also for MISSING_DEPENDENCY); else empty.
  std::string name;
  /// For AMBIGUOUS, the measures that fit, in name order.
  std::vector<std::string> candidates;
  /// The real-valued measures registered, in name order.
  std::vector<std::string> available;
  /// Unless FOUND, the one-line error, without a program prefix:
  /// "unknown algorithm \"Q\"; available: \"A\", \"B\"", "algorithm \"Q\" is
  /// ambiguous: it could be ...; available: ...", "\"Q\" is an algorithm of
  /// category \"C\", not a real-valued measure" or "\"M\" needs \"D\" release
  /// R, which is not loaded".
  std::string message;

  bool found() const { return lookup == MeasureLookup::FOUND; }
};

/// The registered real-valued measure that `query` names: exactly, else
/// ignoring case, else as the start of one name, else as its initials
/// (ymr::matchPluginName), among the real-valued measures only. O(total
/// length of the names registered); reads the plug-in registry, which the
/// caller keeps from changing meanwhile.
MeasureName resolveMeasure(const std::string& query);

/// The registered real-valued measures, in name order.
std::vector<std::string> realValuedMeasures();

} // namespace ymr::run

#endif // YELMORA_RUN_MEASURENAME_H
