// Simple Interaction Format (Cytoscape): "SOURCE TYPE TARGET [TARGET ...]"
// gives an edge from SOURCE to each TARGET; a line of one name is a node
// alone. Fields are separated by tabs when the file has a tab (names may
// then hold blanks), by blanks otherwise.
#include "formats/FormatFunctions.h"
#include "formats/LineFields.h"

#include <cctype>
#include <unordered_set>

namespace ymr::io::detail {

namespace {

std::vector<std::string_view> fieldsOf(std::string_view line, bool tabs) {
  if (!tabs)
    return wordsOfLine(line);
  std::vector<std::string_view> fields;
  for (std::size_t p = 0;;) {
    const std::size_t tab = line.find('\t', p);
    const std::string_view field = trimmed(line.substr(p, tab - p));
    if (!field.empty())
      fields.push_back(field);
    if (tab == std::string_view::npos)
      return fields;
    p = tab + 1;
  }
}

// An interaction type: a word of letters, digits and "_-.:", not a number.
bool isType(std::string_view word) {
  for (const char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' &&
        c != ':')
      return false;
  return !word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]));
}

bool isNumeric(std::string_view word) {
  return !word.empty() && word.find_first_not_of("0123456789.-+eE") == std::string_view::npos;
}

} // namespace

bool looksLikeSif(std::string_view head) {
  // Interaction types are few and are not numbers; sources and targets vary.
  // Rows of three fields and more, some of four or more or with the types of
  // a handful of names over many rows.
  const bool tabs = head.find('\t') != std::string_view::npos;
  std::unordered_set<std::string_view> types, sources;
  std::size_t rows = 0;
  bool longer = false;
  for (const std::string_view line : headLines(head)) {
    const auto fields = fieldsOf(line, tabs);
    if (fields.empty() || fields.size() == 1)
      continue;
    if (fields.size() == 2 || fields[0][0] == '#' || isNumeric(fields[1]) || !isType(fields[1]))
      return false;
    for (const std::string_view field : fields)
      if (field[0] == '{' || field[0] == '[' || field[0] == '"' || field[0] == '<')
        return false;
    longer = longer || fields.size() > 3;
    types.insert(fields[1]);
    sources.insert(fields[0]);
    ++rows;
  }
  if (rows == 0)
    return false;
  return (longer && types.size() <= 8) || (rows >= 4 && types.size() <= 2 && sources.size() >= 2);
}

GraphInput readSif(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  const bool tabs = input->bytes().substr(0, 65536).find('\t') != std::string_view::npos;
  NamedLineReader reader(std::move(input), options);
  reader.forEachLine([&](std::string_view line) {
    const auto fields = fieldsOf(line, tabs);
    if (fields.empty())
      return;
    const node source = reader.nodeOf(fields[0]);
    if (fields.size() == 2)
      reader.fail("a line of two fields: SIF lines are SOURCE TYPE TARGET...");
    for (std::size_t i = 2; i < fields.size(); ++i)
      reader.addEdge(source, reader.nodeOf(fields[i]));
  });
  return reader.finish();
}

} // namespace ymr::io::detail
