// Plug-in names matched as people type them: case, prefixes, initials.
#include <yelmora/PluginNames.h>

#include <cstddef>

namespace ymr {

namespace {

// ASCII only: names are compared byte for byte beyond it, so that a
// locale can never make two names equal.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool isWordByte(char c) {
  return isUpper(c) || isLower(c) || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool startsIgnoringCase(std::string_view text, std::string_view start) {
  if (start.size() > text.size())
    return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (lower(text[i]) != lower(start[i]))
      return false;
  return true;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsIgnoringCase(a, b);
}

} // namespace

std::string nameInitials(std::string_view name) {
  std::string initials;
  char previous = ' ';
  for (const char c : name) {
    if (isWordByte(c) && (!isWordByte(previous) || (isUpper(c) && isLower(previous))))
      initials.push_back(lower(c));
    previous = c;
  }
  return initials;
}

PluginNameMatch matchPluginName(std::string_view query, const std::vector<std::string>& names) {
  PluginNameMatch match;
  if (query.empty())
    return match;
  for (const std::string& name : names)
    if (name == query) {
      match.kind = NameMatchKind::EXACT;
      match.name = name;
      return match;
    }
  const auto firstThatFits = [&](NameMatchKind kind, auto fits) {
    for (const std::string& name : names)
      if (fits(name))
        match.candidates.push_back(name);
    if (match.candidates.size() == 1) {
      match.kind = kind;
      match.name = match.candidates.front();
      match.candidates.clear();
    } else if (!match.candidates.empty()) {
      match.kind = NameMatchKind::AMBIGUOUS;
    }
    return match.kind != NameMatchKind::NONE;
  };
  // Each way is tried only when the ones before it fit no name at all.
  [[maybe_unused]] const bool decided =
      firstThatFits(NameMatchKind::IGNORING_CASE,
                    [&](const std::string& name) { return equalIgnoringCase(name, query); }) ||
      firstThatFits(NameMatchKind::PREFIX,
                    [&](const std::string& name) { return startsIgnoringCase(name, query); }) ||
      firstThatFits(NameMatchKind::INITIALS, [&](const std::string& name) {
        return equalIgnoringCase(nameInitials(name), query);
      });
  return match;
}

} // namespace ymr
