// What the peer programs share: the test graphs' edge-list format, the
// values file the partition check reads, and a clock. The format: a first
// line "# nodes N edges M", then one line per edge "u v" (ids below N) or per
// lone node "v"; other lines starting with '#' are comments.
#ifndef YELMORA_BENCH_PEERCOMMON_H
#define YELMORA_BENCH_PEERCOMMON_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace peers {

struct EdgeList {
  std::uint32_t nodes = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "error: %s\n", what.c_str());
  std::exit(2);
}

inline double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Reads the whole file; exits with a message on any malformed line.
inline EdgeList readEdgeList(const char* path) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr)
    fail(std::string("cannot open ") + path);
  std::string text;
  char chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    text.append(chunk, got);
  std::fclose(in);
  text.push_back('\n');
  unsigned long long n = 0, m = 0;
  if (std::sscanf(text.c_str(), "# nodes %llu edges %llu", &n, &m) != 2 || n >= 4294967295ull)
    fail("missing \"# nodes N edges M\" line");
  EdgeList g;
  g.nodes = static_cast<std::uint32_t>(n);
  g.edges.reserve(m);
  const char* p = text.c_str();
  const char* const end = p + text.size();
  const auto number = [&](unsigned long long& v) {
    if (*p < '0' || *p > '9')
      fail("not a node id");
    for (v = 0; *p >= '0' && *p <= '9'; ++p)
      v = v * 10 + static_cast<unsigned long long>(*p - '0');
    if (v >= n)
      fail("node id out of range");
    while (*p == ' ' || *p == '\t' || *p == '\r')
      ++p;
  };
  while (p < end) {
    if (*p == '#') {
      while (*p != '\n')
        ++p;
    } else if (*p != '\n') {
      unsigned long long a = 0, b = 0;
      number(a);
      if (*p != '\n') {
        number(b);
        if (*p != '\n')
          fail("more than two ids on a line");
        g.edges.emplace_back(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
      }
    }
    ++p;
  }
  if (g.edges.size() != m)
    fail("edge count differs from the first line");
  return g;
}

/// The values file: "CTCVAL01", then N, core and forest component counts as
/// 64-bit integers, then one double per node in id order.
inline void writeValues(const char* path, const std::vector<double>& values,
                        std::uint64_t coreComponents, std::uint64_t forestComponents) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr)
    fail(std::string("cannot write ") + path);
  const std::uint64_t header[3] = {values.size(), coreComponents, forestComponents};
  bool ok = std::fwrite("CTCVAL01", 1, 8, f) == 8 && std::fwrite(header, sizeof header, 1, f) == 1;
  ok = ok && (values.empty() ||
              std::fwrite(values.data(), sizeof(double), values.size(), f) == values.size());
  if (std::fclose(f) != 0 || !ok)
    fail(std::string("cannot write ") + path);
}

/// Degrees counted from the edge list: a loop adds 2, each parallel edge 1.
inline std::vector<std::uint32_t> degrees(const EdgeList& g) {
  std::vector<std::uint32_t> degree(g.nodes, 0);
  for (const auto& [a, b] : g.edges) {
    ++degree[a];
    ++degree[b];
  }
  return degree;
}

/// The values from the two numberings: core nodes keep theirs, forest nodes
/// get theirs plus the core's largest number plus one (1 with no core).
inline std::vector<double> combine(const std::vector<char>& inCore,
                                   const std::vector<double>& number, std::uint64_t coreCount) {
  std::vector<double> values(number.size());
  const double offset = coreCount > 0 ? static_cast<double>(coreCount) : 1.0;
  for (std::size_t i = 0; i < number.size(); ++i)
    values[i] = inCore[i] ? number[i] : number[i] + offset;
  return values;
}

/// "{"tool":..., "load_s":..., "compute_s":...}" on standard output.
inline void report(const char* tool, double loadSeconds, double computeSeconds,
                   std::uint64_t coreComponents, std::uint64_t forestComponents) {
  std::printf("{\"tool\":\"%s\",\"load_s\":%.6f,\"compute_s\":%.6f,\"core_comps\":%llu,"
              "\"forest_comps\":%llu}\n",
              tool, loadSeconds, computeSeconds, static_cast<unsigned long long>(coreComponents),
              static_cast<unsigned long long>(forestComponents));
}

} // namespace peers

#endif // YELMORA_BENCH_PEERCOMMON_H
