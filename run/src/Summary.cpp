// The summary's counts, and its two forms.
#include <yelmora/run/Summary.h>

#include <yelmora/io/ValueText.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ymr::run {

namespace {

// Adds one class of `size` nodes to its power-of-two bin, the position of the highest set bit. For
// size 5, 5 >> 1 and 5 >> 2 are not 0 but 5 >> 3 is, so the bin is 2, which holds sizes 4 to 7. A
// size of 0 would be counted in bin 0 along with size 1.
void count(Summary::Histogram& histogram, std::uint64_t size) {
  std::size_t bin = 0;
  // The bound of 63 keeps the shift below 64, the width of `size`, where shifting would be
  // undefined.
  while (bin < 63 && (size >> (bin + 1)) != 0)
    ++bin;
  // Grown just far enough for the bin incremented next, so the last bin is never zero.
  if (histogram.size() <= bin)
    histogram.resize(bin + 1, 0);
  ++histogram[bin];
}

std::string number(double value) {
  char text[io::VALUE_TEXT_CAPACITY];
  return std::string(text, io::formatExactValue(value, text));
}

// JSON has no literal for NaN or the infinities, hence null.
std::string jsonNumber(double value) {
  return std::isfinite(value) ? number(value) : "null";
}

std::string jsonString(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte of a UTF-8 sequence is negative and would pass the test for
    // control characters; as unsigned it is 128 or more and is copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string binName(std::size_t bin) {
  const std::uint64_t low = std::uint64_t{1} << bin;
  // For bin 3 this gives 8 to 15. In bin 63 the shift wraps to 0 and subtracting 1 gives 2^64 - 1,
  // still the right upper end, as unsigned arithmetic is modular.
  const std::uint64_t high = (low << 1) - 1;
  return low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
}

// Empty bins are left out, so each entry has to carry its own range: the histogram {3, 0, 2} reads
// "1: 3, 4-7: 2".
std::string histogramText(const Summary::Histogram& histogram) {
  std::string text;
  for (std::size_t bin = 0; bin < histogram.size(); ++bin)
    if (histogram[bin] != 0)
      text += (text.empty() ? "" : ", ") + binName(bin) + ": " + std::to_string(histogram[bin]);
  return text.empty() ? "none" : text;
}

// Skips empty bins as histogramText() does, but always writes both ends of the range, also for bin
// 0, where min and max are 1. No classes give an empty array.
std::string histogramJson(const Summary::Histogram& histogram) {
  std::string text;
  for (std::size_t bin = 0; bin < histogram.size(); ++bin) {
    if (histogram[bin] == 0)
      continue;
    const std::uint64_t low = std::uint64_t{1} << bin;
    text += std::string(text.empty() ? "" : ", ") + "{\"min\": " + std::to_string(low) +
            ", \"max\": " + std::to_string((low << 1) - 1) +
            ", \"classes\": " + std::to_string(histogram[bin]) + "}";
  }
  return "[" + text + "]";
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// `split` must come from the graph whose values were grouped: its flags are looked up by the node
// indices in classes.firstNode, and its core count is subtracted from the node count.
Summary summarize(const std::string& algorithm, std::uint64_t edges, const ValueClasses& classes,
                  const CoreSplit* split) {
  Summary summary;
  summary.algorithm = algorithm;
  summary.nodes = classes.classOf.size();
  summary.edges = edges;
  summary.classes = classes.count();
  for (const std::uint64_t size : classes.size)
    count(summary.sizes, size);

  // Class numbers are sorted rather than the classes, so `classes` stays untouched. They fit 32
  // bits because there are no more classes than nodes.
  std::vector<std::uint32_t> order(classes.count());
  std::iota(order.begin(), order.end(), 0u);
  const std::size_t top = std::min(Summary::TOP, order.size());
  // Puts just the first `top` places in order, which spares a full sort when there are very many
  // classes. The sort is not stable, so ties are settled by class number, which is the order of
  // first nodes: sizes {4, 9, 4} give the order 1, 0, 2.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(top), order.end(),
                    [&](std::uint32_t a, std::uint32_t b) {
                      return classes.size[a] != classes.size[b] ? classes.size[a] > classes.size[b]
                                                                : a < b;
                    });
  for (std::size_t i = 0; i < top; ++i)
    summary.largest.emplace_back(classes.value[order[i]], classes.size[order[i]]);

  if (split != nullptr) {
    summary.split = true;
    summary.core.nodes = split->coreNodes;
    summary.forest.nodes = summary.nodes - split->coreNodes;
    // A class goes whole to the side of its first node, so the two class counts add up to
    // summary.classes. The node counts come from the split instead, and match the class sizes on
    // each side only when no class has nodes on both.
    for (std::size_t c = 0; c < classes.count(); ++c) {
      Summary::Part& part =
          split->inCore[classes.firstNode[c]] != 0 ? summary.core : summary.forest;
      ++part.classes;
      part.largest = std::max(part.largest, classes.size[c]);
      count(part.sizes, classes.size[c]);
    }
  }
  return summary;
}

std::string summaryTable(const Summary& summary) {
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("nodes", std::to_string(summary.nodes));
  rows.emplace_back("edges", std::to_string(summary.edges));
  rows.emplace_back("value classes", std::to_string(summary.classes));
  std::string largest;
  for (const auto& [value, size] : summary.largest)
    largest +=
        (largest.empty() ? "" : ", ") + std::to_string(size) + " (value " + number(value) + ")";
  // Without nodes there are no classes, and the row is left out rather than shown empty.
  if (!largest.empty())
    rows.emplace_back("largest classes", largest);
  rows.emplace_back("class sizes", histogramText(summary.sizes));
  if (summary.split) {
    rows.emplace_back("core", plural(summary.core.nodes, "node", "nodes") + " in " +
                                  plural(summary.core.classes, "component", "components") +
                                  ", largest " + std::to_string(summary.core.largest));
    rows.emplace_back("core sizes", histogramText(summary.core.sizes));
    rows.emplace_back("forest", plural(summary.forest.nodes, "node", "nodes") + " in " +
                                    plural(summary.forest.classes, "tree", "trees") + ", largest " +
                                    std::to_string(summary.forest.largest));
    rows.emplace_back("forest sizes", histogramText(summary.forest.sizes));
  }
  // The values line up two spaces after the longest name. With "largest classes", 15 characters,
  // each value starts after 17, so "nodes" is followed by 12 spaces.
  std::size_t width = 0;
  for (const auto& row : rows)
    width = std::max(width, row.first.size());
  std::string text;
  for (const auto& [name, value] : rows)
    text.append(name).append(width + 2 - name.size(), ' ').append(value).append("\n");
  return text;
}

// The algorithm's name is the one text that comes from outside and goes through jsonString(); the
// keys are literals and the rest are numbers.
std::string summaryJson(const Summary& summary) {
  std::string text = "{\"algorithm\": " + jsonString(summary.algorithm) +
                     ", \"nodes\": " + std::to_string(summary.nodes) +
                     ", \"edges\": " + std::to_string(summary.edges) +
                     ", \"classes\": " + std::to_string(summary.classes) +
                     ", \"largest_classes\": [";
  for (std::size_t i = 0; i < summary.largest.size(); ++i)
    text += std::string(i == 0 ? "" : ", ") +
            "{\"value\": " + jsonNumber(summary.largest[i].first) +
            ", \"size\": " + std::to_string(summary.largest[i].second) + "}";
  text += "], \"class_sizes\": " + histogramJson(summary.sizes);
  // Without a split both keys are absent, not null, so a reader has to test for them.
  if (summary.split) {
    // Both sides have the same shape except for the key of their class count, which is passed in.
    const auto part = [](const Summary::Part& part, const char* classes) {
      return "{\"nodes\": " + std::to_string(part.nodes) + ", \"" + classes +
             "\": " + std::to_string(part.classes) +
             ", \"largest\": " + std::to_string(part.largest) +
             ", \"sizes\": " + histogramJson(part.sizes) + "}";
    };
    text += ", \"core\": " + part(summary.core, "components") +
            ", \"forest\": " + part(summary.forest, "trees");
  }
  return text + "}\n";
}

} // namespace ymr::run
