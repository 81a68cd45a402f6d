// generate-graph: writes a large test graph as an edge-list file, for the
// end-to-end benchmark of the yelmora runner.
//
// Usage: generate-graph [--kind mixed|random|path] N [OUT]   (OUT default: stdout)
//
// One "u v" line per edge, then one line per node that no edge touches, so
// that the file describes exactly the N nodes of the generated graph. The
// node and edge counts go to standard error.
#include "GraphGenerators.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fputs("usage: generate-graph [--kind mixed|random|path] N [OUT]\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::string kind = "mixed";
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--kind") == 0) {
    kind = argv[arg + 1];
    arg += 2;
  }
  if (arg >= argc)
    return usage();
  unsigned long long n = 0;
  const char* text = argv[arg];
  if (std::from_chars(text, text + std::strlen(text), n).ec != std::errc() || n == 0 ||
      n > 4000000000ULL)
    return usage();
  const unsigned int count = static_cast<unsigned int>(n);
  generators::EdgeListGraph graph;
  if (kind == "mixed")
    graph = generators::mixedGraph(count);
  else if (kind == "random")
    graph = generators::randomGraph(count);
  else if (kind == "path")
    graph = generators::triangleWithPath(count);
  else
    return usage();

  std::FILE* out = arg + 1 < argc ? std::fopen(argv[arg + 1], "wb") : stdout;
  if (out == nullptr) {
    std::perror(argv[arg + 1]);
    return 1;
  }
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  auto flush = [&] {
    if (std::fwrite(buffer.data(), 1, used, out) != used) {
      std::perror("generate-graph: write");
      std::exit(1);
    }
    used = 0;
  };
  auto number = [&](unsigned int v, char after) {
    char* p = buffer.data() + used;
    p = std::to_chars(p, p + 12, v).ptr;
    *p++ = after;
    used = static_cast<std::size_t>(p - buffer.data());
  };
  std::vector<bool> touched(graph.nodeCount, false);
  for (const auto& e : graph.edges) {
    if (used + 32 > buffer.size())
      flush();
    number(e.first, ' ');
    number(e.second, '\n');
    touched[e.first] = touched[e.second] = true;
  }
  for (unsigned int v = 0; v < graph.nodeCount; ++v) {
    if (touched[v])
      continue;
    if (used + 32 > buffer.size())
      flush();
    number(v, '\n');
  }
  flush();
  std::fprintf(stderr, "%u nodes, %zu edges\n", graph.nodeCount, graph.edges.size());
  if ((out != stdout && std::fclose(out) != 0) || (out == stdout && std::fflush(out) != 0)) {
    std::perror("generate-graph: close");
    return 1;
  }
  return 0;
}
