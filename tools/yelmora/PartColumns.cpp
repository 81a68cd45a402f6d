// The extra columns are added around the format's own writer, so that its
// escaping, its refusals and its progress stay what they are without them:
// tables get them at the end of each record, JSON in each node's object, the
// XML formats as attributes of the input.
#include "PartColumns.h"

#include <yelmora/io/ResultWriter.h>

#include <memory>
#include <string_view>
#include <utility>

namespace ymr {

using run::CoreSplit;
using run::ValueClasses;

namespace {

constexpr std::string_view CORE = "core";
constexpr std::string_view FOREST = "forest";

// Reads the writer's bytes as they pass and adds the node's columns where a
// record ends: before the line end of a table (outside quotes in CSV, where
// a label may hold one), before the closing brace of each object inside the
// JSON array (outside strings). The records come in node order, after one
// header line in tables.
class PartColumnSink : public io::OutputSink {
public:
  enum class Kind { TSV, CSV, JSON };

  PartColumnSink(io::OutputSink& target, Kind kind, const CoreSplit& split,
                 const ValueClasses& classes)
      : target(target), kind(kind), split(split), classes(classes) {}

  void write(std::string_view bytes) override {
    out.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (endsRecord(bytes[i])) {
        out.append(bytes.substr(start, i - start));
        addColumns();
        start = i;
      }
    out.append(bytes.substr(start));
    target.write(out);
  }

private:
  bool endsRecord(char c) {
    if (kind == Kind::TSV)
      return c == '\n';
    if (kind == Kind::CSV) {
      if (c == '"')
        quoted = !quoted;
      return c == '\n' && !quoted;
    }
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      return false;
    }
    if (c == '"')
      inString = true;
    else if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']')
      return --depth == 2 && c == '}';
    return false;
  }

  void addColumns() {
    const char separator = kind == Kind::CSV ? ',' : '\t';
    if (kind != Kind::JSON && !headerDone) {
      headerDone = true;
      out += separator;
      out += "part";
      out += separator;
      out += "class_size";
      return;
    }
    const std::size_t n = record++;
    const std::string_view part = split.inCore[n] != 0 ? CORE : FOREST;
    const std::string size = std::to_string(classes.size[classes.classOf[n]]);
    if (kind == Kind::JSON) {
      out += ", \"part\": \"";
      out += part;
      out += "\", \"class_size\": ";
      out += size;
      return;
    }
    out += separator;
    out += part;
    out += separator;
    out += size;
  }

  io::OutputSink& target;
  Kind kind;
  const CoreSplit& split;
  const ValueClasses& classes;
  std::string out;
  std::size_t record = 0;
  bool headerDone = false;
  bool quoted = false;
  bool inString = false;
  bool escaped = false;
  int depth = 0;
};

// The input's attributes with "part" and "class_size" added to every node;
// the values point into `texts`, which the caller keeps alive.
std::shared_ptr<const io::GraphAttributes> withParts(const io::GraphInput& input,
                                                     const CoreSplit& split,
                                                     const ValueClasses& classes,
                                                     std::string& texts) {
  auto attributes = std::make_shared<io::GraphAttributes>();
  if (input.attributes)
    *attributes = *input.attributes;
  const auto partKey = static_cast<std::uint32_t>(attributes->keys.size());
  attributes->keys.push_back({"part", "node", "part", "string", false, {}});
  attributes->keys.push_back({"class_size", "node", "class_size", "long", false, {}});

  // One text per class, all in one buffer that is not resized once views
  // into it are taken.
  std::vector<std::pair<std::size_t, std::size_t>> sizeText(classes.count());
  for (std::size_t c = 0; c < classes.count(); ++c) {
    const std::string size = std::to_string(classes.size[c]);
    sizeText[c] = {texts.size(), size.size()};
    texts += size;
  }
  const std::string_view all(texts);

  const std::size_t count = input.labels.size();
  const io::GraphAttributes& before = input.attributes ? *input.attributes : *attributes;
  const bool hadValues = !before.nodeBegin.empty();
  std::vector<io::GraphAttributes::Value> values;
  std::vector<std::uint64_t> begin;
  values.reserve((hadValues ? before.nodeValues.size() : 0) + 2 * count);
  begin.reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    begin.push_back(values.size());
    if (hadValues)
      values.insert(values.end(),
                    before.nodeValues.begin() + static_cast<std::ptrdiff_t>(before.nodeBegin[i]),
                    before.nodeValues.begin() +
                        static_cast<std::ptrdiff_t>(before.nodeBegin[i + 1]));
    values.push_back({partKey, split.inCore[i] != 0 ? CORE : FOREST});
    const auto [offset, length] = sizeText[classes.classOf[i]];
    values.push_back({partKey + 1, all.substr(offset, length)});
  }
  begin.push_back(values.size());
  attributes->nodeValues = std::move(values);
  attributes->nodeBegin = std::move(begin);
  return attributes;
}

} // namespace

bool canWritePartColumns(const io::OutputFormat& format) {
  for (const std::string_view name : {"tsv", "csv", "json", "graphml", "gexf"})
    if (format.name == name)
      return true;
  return false;
}

void writeResultWithParts(io::OutputSink& sink, const io::OutputFormat& format,
                          io::GraphInput& input, const std::vector<double>& values,
                          const std::string& algorithm, const CoreSplit& split,
                          const ValueClasses& classes,
                          const std::function<void(std::size_t, std::size_t)>& progress,
                          io::ValueStyle style) {
  if (format.name == "graphml" || format.name == "gexf") {
    std::string texts;
    const std::shared_ptr<const io::GraphAttributes> own = input.attributes;
    input.attributes = withParts(input, split, classes, texts);
    try {
      io::writeResult(sink, format, input, values, algorithm, progress, style);
    } catch (...) {
      input.attributes = own;
      throw;
    }
    input.attributes = own;
    return;
  }
  const PartColumnSink::Kind kind = format.name == "tsv"   ? PartColumnSink::Kind::TSV
                                    : format.name == "csv" ? PartColumnSink::Kind::CSV
                                                           : PartColumnSink::Kind::JSON;
  PartColumnSink columns(sink, kind, split, classes);
  io::writeResult(columns, format, input, values, algorithm, progress, style);
}

} // namespace ymr
