// PluginNames: finding a plug-in from the name a person typed.
#ifndef YELMORA_PLUGINNAMES_H
#define YELMORA_PLUGINNAMES_H

#include <string>
#include <string_view>
#include <vector>

namespace ymr {

/// How a query found its name, in the order the ways are tried.
enum class NameMatchKind {
  EXACT,         ///< the query is a name, byte for byte
  IGNORING_CASE, ///< the query is a name but for ASCII case
  PREFIX,        ///< the query starts exactly one name, ignoring case
  INITIALS,      ///< the query is exactly one name's initials, ignoring case
  AMBIGUOUS,     ///< the first way that fits at all fits several names
  NONE           ///< no way fits any name
};

/// The outcome of matchPluginName().
struct PluginNameMatch {
  NameMatchKind kind = NameMatchKind::NONE;
  /// The name found; empty unless found().
  std::string name;
  /// For AMBIGUOUS, the names that fit, in the order of the list given.
  std::vector<std::string> candidates;

  bool found() const { return kind != NameMatchKind::AMBIGUOUS && kind != NameMatchKind::NONE; }
};

/// Finds `query` among `names`: an exact name always wins; else a name equal
/// but for ASCII case; else the one name the query is a prefix of, ignoring
/// case; else the one name whose initials (nameInitials()) the query is,
/// ignoring case. The first of these ways that fits any name decides: when it
/// fits several, the result is AMBIGUOUS with those names. An empty query
/// matches nothing. O(total length of the names); never throws but
/// std::bad_alloc.
PluginNameMatch matchPluginName(std::string_view query, const std::vector<std::string>& names);

/// The first letter of each word of `name`, in lower case: "Connected Tree
/// Component" gives "ctc", "PageRank" gives "pr". A word is a run of letters
/// and digits (any byte from 0x80 on counts as a letter); an upper-case
/// letter after a lower-case one starts a new word.
std::string nameInitials(std::string_view name);

} // namespace ymr

#endif // YELMORA_PLUGINNAMES_H
