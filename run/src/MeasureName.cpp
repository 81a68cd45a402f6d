// Measure names matched as a person types them, and the messages for names
// that match none or several.
#include <yelmora/run/MeasureName.h>

#include <yelmora/Plugin.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginNames.h>
#include <yelmora/io/MessageText.h>

namespace ymr::run {

namespace {

// Registered names are the plug-ins' own and shown as they are; the query is
// the user's and shown escaped.
std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// An empty list gives "none", so that a message with no measure registered still reads as a
// sentence: "available: none".
std::string quotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + quoted(name);
  return text.empty() ? "none" : text;
}

} // namespace

// The filter keeps the order in which PluginLister::availablePlugins() gives the names and sorts
// nothing itself, so the name order of `available` rests on the lister.
std::vector<std::string> realValuedMeasures() {
  std::vector<std::string> names;
  for (const std::string& name : PluginLister::availablePlugins())
    if (PluginLister::isRealValuedMeasure(name))
      names.push_back(name);
  return names;
}

MeasureName resolveMeasure(const std::string& query) {
  MeasureName result;
  result.available = realValuedMeasures();
  // Tested before any matching: the matcher below sees real-valued measures only, so the exact
  // name of another kind of plug-in would come out as unknown, or as a measure whose name it
  // happens to begin.
  if (PluginLister::pluginExists(query) && !PluginLister::isRealValuedMeasure(query)) {
    result.lookup = MeasureLookup::OTHER_CATEGORY;
    result.message = io::quotedText(query) + " is an algorithm of category " +
                     quoted(PluginLister::pluginInformation(query)->category()) +
                     ", not a real-valued measure";
    return result;
  }
  PluginNameMatch match = matchPluginName(query, result.available);
  if (match.kind == NameMatchKind::AMBIGUOUS) {
    result.lookup = MeasureLookup::AMBIGUOUS;
    // Moved out before the message is built, which therefore reads result.candidates;
    // match.candidates is not to be used after this.
    result.candidates = std::move(match.candidates);
    result.message = "algorithm " + io::quotedText(query) + " is ambiguous: it could be " +
                     quotedList(result.candidates) + "; available: " + quotedList(result.available);
    return result;
  }
  if (!match.found()) {
    result.lookup = MeasureLookup::UNKNOWN;
    result.message = "unknown algorithm " + io::quotedText(query) +
                     "; available: " + quotedList(result.available);
    return result;
  }
  // Set ahead of the dependency check, so that a MISSING_DEPENDENCY result still says which
  // measure was meant.
  result.name = std::move(match.name);
  // The first dependency that is not met ends the search, so the message names one even when
  // several are missing.
  for (const Dependency& dependency : PluginLister::getPluginDependencies(result.name))
    if (!PluginLister::dependencyMet(dependency)) {
      result.lookup = MeasureLookup::MISSING_DEPENDENCY;
      result.message = quoted(result.name) + " needs " + quoted(dependency.pluginName) +
                       " release " + dependency.pluginRelease + ", which is not loaded";
      return result;
    }
  result.lookup = MeasureLookup::FOUND;
  return result;
}

} // namespace ymr::run
