// The format table and content detection.
#include <yelmora/io/Formats.h>

#include <yelmora/io/EdgeListReader.h>
#include <yelmora/io/GraphMLReader.h>
#include <yelmora/io/OptionNames.h>
#include <yelmora/io/ResultWriter.h>

#include "formats/FormatFunctions.h"

#include <yelmora/io/detail/TextEncoding.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ymr::io {

namespace {

// How much of an input detection looks at.
constexpr std::size_t HEAD_BYTES = 8192;

// Named with --input-format: every row is read, whatever its length.
GraphInput readEdgeListRow(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  // The caller's options are const and shared, so the flag is set on a copy.
  ReadOptions any = options;
  any.anyRowLength = true;
  return readEdgeList(std::move(input), any);
}

// Recognised from its content: rows of one length only.
GraphInput readRecognisedEdgeList(std::shared_ptr<const InputBuffer> input,
                                  const ReadOptions& options) {
  return readEdgeList(std::move(input), options);
}

GraphInput readGraphMLRow(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  return readGraphML(std::move(input), options);
}

// Each char goes through unsigned char because std::tolower is undefined for negative values,
// which bytes from 0x80 up have where char is signed. The length in bytes stays the same, and
// formatExtension relies on that.
std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Joins the names in table order, as in "tsv, csv, json". A template because input and output rows
// are different types that share a name field. An empty table gives an empty string.
template <typename Format>
std::string namesOf(const std::vector<Format>& formats) {
  std::string names;
  for (const Format& format : formats)
    names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// NUL and the C0 controls other than white space occur in no text file.
bool hasControls(std::string_view head) {
  for (const char c : head) {
    // Without the cast, bytes of multi-byte characters would be negative where char is signed and
    // would count as controls. Bytes from 0x80 up pass here and are left to isUtf8.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\v' && byte != '\f' && byte != '\r')
      return true;
  }
  return false;
}

// A head cut inside a character is still UTF-8.
bool isUtf8(std::string_view head) {
  if (isValidUtf8(head))
    return true;
  // A UTF-8 character has at most four bytes, so a cut leaves at most three stray ones. A head
  // ending in E2 82, the first two bytes of a euro sign, fails whole and with one byte removed,
  // then passes with two removed.
  for (std::size_t cut = 1; cut <= 3 && cut < head.size(); ++cut)
    if (isValidUtf8(head.substr(0, head.size() - cut)))
      return true;
  return false;
}

// UTF-16 text: a byte-order mark, or (for ASCII text) a NUL in every second
// byte and in no other.
bool isUtf16(std::string_view head) {
  if (startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF"))
    return true;
  // Looking at 256 pairs at most keeps this cheap. Fewer than two pairs are too little evidence,
  // as a single NUL beside a character would already match.
  const std::size_t pairs = std::min<std::size_t>(head.size(), 512) / 2;
  if (pairs < 2)
    return false;
  // Tries the NUL as the first byte of each pair (big-endian), then as the second (little-endian).
  // For the bytes '<' 00 'g' 00, zero = 0 fails at the first pair and zero = 1 matches both.
  for (std::size_t zero = 0; zero < 2; ++zero) {
    bool pattern = true;
    for (std::size_t i = 0; i < pairs && pattern; ++i)
      pattern = head[2 * i + zero] == '\0' && head[2 * i + 1 - zero] != '\0';
    if (pattern)
      return true;
  }
  return false;
}

// One past `closing` in `rest`, or npos when the head ends first.
std::size_t pastClosing(std::string_view rest, std::string_view closing) {
  const std::size_t at = rest.find(closing);
  // npos is passed on as it is, since adding the closing's length would wrap it round to a small,
  // valid-looking offset.
  return at == std::string_view::npos ? at : at + closing.size();
}

// One past the markup declaration at the start of `rest` ("<!DOCTYPE ...>"),
// an internal subset in brackets included with its quoted strings and
// comments; npos when the head ends first.
std::size_t pastDeclaration(std::string_view rest) {
  // In <!DOCTYPE a [<!ENTITY b "x>y">]> the bracket raises depth to 1, the quoted '>' is skipped,
  // the '>' of the ENTITY is ignored at depth 1, the closing bracket brings depth back to 0, and
  // the last '>' ends the declaration.
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 2; i < rest.size(); ++i) {
    const char c = rest[i];
    // Quotes are tested first, so brackets, '>' and comment openers inside a quoted string have no
    // effect until the same quote character closes it.
    if (quote != 0) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (rest.compare(i, 4, "<!--") == 0) {
      // A comment is jumped over whole, because an apostrophe in its prose would otherwise open a
      // quoted string and hide the real end.
      const std::size_t close = rest.find("-->", i + 4);
      if (close == std::string_view::npos)
        return close;
      // This is the '>' of the comment's end; the loop's own increment steps past it, so it is not
      // taken for the end of the declaration.
      i = close + 2;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// A JSON document starts an object with a name or ends it, or starts an
// array of objects, arrays or strings; an edge list of labels like "[a]"
// does not.
bool looksLikeJson(std::string_view head) {
  std::size_t p = 0;
  while (p < head.size() && std::isspace(static_cast<unsigned char>(head[p])))
    ++p;
  // A head that is blank or starts with another character is not JSON.
  if (p == head.size() || (head[p] != '{' && head[p] != '['))
    return false;
  const char open = head[p++];
  while (p < head.size() && std::isspace(static_cast<unsigned char>(head[p])))
    ++p;
  // Nothing follows the bracket in the head, so there is no evidence against JSON and the bracket
  // alone decides.
  if (p == head.size())
    return true;
  const char next = head[p];
  // "[1, 2]" is refused here just like "[a]", because a bare number or word after '[' is not among
  // the accepted starts.
  return open == '{' ? next == '"' || next == '}'
                     : next == '{' || next == '[' || next == '"' || next == ']';
}

} // namespace

namespace detail {

// Returns the root element's name without its namespace prefix, or an empty string when the head
// does not start like XML or ends before the root. looksLikeGraphML compares the name exactly,
// while describeNonGraph uses it to name foreign XML.
std::string xmlRootName(std::string_view head) {
  // UTF-16 (with or without its byte-order mark): keep the ASCII characters.
  std::string narrowed;
  if (head.size() >= 2 && (head.find('\0') != std::string_view::npos)) {
    for (const char c : head)
      if (c != '\0' && static_cast<unsigned char>(c) < 0x80)
        narrowed += c;
    head = narrowed;
  }
  std::size_t p = 0;
  // Each round skips white space and one prolog item: a processing instruction, a comment or a
  // declaration. The first '<' that opens none of these is taken as the root and leaves the loop.
  for (;;) {
    while (p < head.size() && std::isspace(static_cast<unsigned char>(head[p])))
      ++p;
    if (p >= head.size() || head[p] != '<')
      return std::string();
    const std::string_view rest = head.substr(p);
    std::size_t after;
    // The order matters: "<!--" also starts with "<!", so the comment test has to come before the
    // declaration test.
    if (startsWith(rest, "<?"))
      after = pastClosing(rest, "?>");
    else if (startsWith(rest, "<!--"))
      after = pastClosing(rest, "-->");
    else if (startsWith(rest, "<!"))
      after = pastDeclaration(rest);
    else
      break;
    // The item runs beyond the head, so the root is not in view and no name can be given.
    if (after == std::string_view::npos)
      return std::string();
    p += after;
  }
  // An element's name starts with a letter, '_' or ':' ("<3" is no tag).
  const auto start = p + 1 < head.size() ? static_cast<unsigned char>(head[p + 1]) : 0;
  if (!std::isalpha(start) && start != '_' && start != ':' && start < 0x80)
    return std::string();
  std::size_t end = p + 1;
  while (end < head.size() && !std::isspace(static_cast<unsigned char>(head[end])) &&
         head[end] != '>' && head[end] != '/')
    ++end;
  std::string_view name = head.substr(p + 1, end - p - 1);
  // "<g:graphml xmlns..." gives "g:graphml" up to the white space, and dropping the prefix leaves
  // "graphml".
  const std::size_t colon = name.rfind(':');
  if (colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  return std::string(name);
}

bool looksLikeGraphML(std::string_view head) {
  return xmlRootName(head) == "graphml";
}

} // namespace detail

// The table is built on the first call and lives until the program ends, so references and
// pointers to its rows can be kept. A row's detect may be null, as for the edge list, and callers
// have to test it. The row named "edgelist" has to exist: detectInputFormat looks it up and
// dereferences the result.
const std::vector<InputFormat>& inputFormats() {
  // Detection tries the rows in this order; the edge list, which claims no
  // content of its own, is what remains for plain text.
  static const std::vector<InputFormat> formats = {
      {"graphml",
       "GraphML",
       {"graphml", "xml"},
       "networkx write_graphml, igraph write_graphml, graph-tool save, Gephi, yEd, yelmora",
       detail::looksLikeGraphML,
       readGraphMLRow},
      {"gexf",
       "GEXF",
       {"gexf"},
       "Gephi, networkx write_gexf",
       detail::looksLikeGexf,
       detail::readGexf},
      {"gml",
       "GML",
       {"gml"},
       "networkx write_gml, igraph write_gml, graph-tool save",
       detail::looksLikeGml,
       detail::readGml},
      {"pajek",
       "Pajek",
       {"net", "pajek"},
       "Pajek, networkx write_pajek, igraph write_pajek",
       detail::looksLikePajek,
       detail::readPajek},
      {"mtx",
       "Matrix Market",
       {"mtx", "mm"},
       "scipy.io.mmwrite, SuiteSparse, NetworkRepository",
       detail::looksLikeMatrixMarket,
       detail::readMatrixMarket},
      {"dot",
       "DOT",
       {"dot", "gv"},
       "Graphviz, networkx nx_agraph/nx_pydot, igraph write_dot, "
       "graph-tool save",
       detail::looksLikeDot,
       detail::readDot},
      {"gt",
       "graph-tool binary",
       {"gt"},
       "graph-tool save",
       detail::looksLikeGraphTool,
       detail::readGraphTool},
      {"lgl",
       "LGL",
       {"lgl"},
       "igraph write_lgl, the Large Graph Layout tools",
       detail::looksLikeLgl,
       detail::readLgl},
      {"json",
       "node-link or Cytoscape JSON",
       {"json", "cyjs"},
       "networkx node_link_data/cytoscape_data, d3, Cytoscape",
       detail::looksLikeJsonGraph,
       detail::readJsonGraph,
       true},
      {"graph6",
       "graph6 / sparse6",
       {"g6", "s6", "graph6", "sparse6"},
       "networkx write_graph6/write_sparse6, nauty",
       detail::looksLikeGraph6,
       detail::readGraph6,
       true},
      {"dimacs",
       "DIMACS",
       {"dimacs", "col"},
       "igraph write_dimacs, the DIMACS challenges",
       detail::looksLikeDimacs,
       detail::readDimacs,
       true},
      {"leda",
       "LEDA graph",
       {"gw", "lgr", "leda"},
       "igraph write_leda, LEDA GraphWin",
       detail::looksLikeLeda,
       detail::readLeda,
       true},
      {"tgf",
       "Trivial Graph Format",
       {"tgf"},
       "yEd and other graph editors",
       detail::looksLikeTgf,
       detail::readTgf,
       true},
      {"metis",
       "METIS graph",
       {"metis"},
       "METIS, KaHIP and other partitioning tools",
       detail::looksLikeMetis,
       detail::readMetis,
       true},
      {"sif",
       "Simple Interaction Format",
       {"sif"},
       "Cytoscape",
       detail::looksLikeSif,
       detail::readSif,
       true},
      {"multiline-adjlist",
       "multiline adjacency list",
       {},
       "networkx write_multiline_adjlist",
       detail::looksLikeMultilineAdjacencyList,
       detail::readMultilineAdjacencyList,
       true},
      {"adjlist",
       "adjacency list",
       {"adjlist"},
       "networkx write_adjlist",
       detail::looksLikeAdjacencyList,
       detail::readAdjacencyList},
      {"adjmatrix",
       "adjacency matrix",
       {},
       "igraph write_adjacency, numpy savetxt (named with --input-format only), pandas "
       "to_csv of a labelled matrix",
       detail::looksLikeLabelledMatrix,
       detail::readAdjacencyMatrix,
       true},
      {"edgelist",
       "edge list",
       {"txt", "csv", "tsv", "edges", "edgelist", "el", "ncol", "snap"},
       "networkx write_edgelist, igraph write_edgelist/ncol, pandas to_csv, SNAP, KONECT, "
       "spreadsheets",
       nullptr,
       readEdgeListRow,
       true},
  };
  return formats;
}

// The first row is what outputFormatForPath returns for a path without an extension, so moving the
// rows changes that default.
const std::vector<OutputFormat>& outputFormats() {
  static const std::vector<OutputFormat> formats = {
      {"tsv", "tab-separated values", {"tsv", "txt"}, writeTsv, true},
      {"csv", "comma-separated values", {"csv"}, writeCsv, true},
      {"json", "JSON", {"json"}, writeJson},
      {"graphml", "GraphML", {"graphml"}, writeGraphML},
      {"gexf", "GEXF", {"gexf"}, writeGexf},
      {"gml", "GML", {"gml"}, writeGml},
  };
  return formats;
}

// The name has to match exactly, case included. An unknown name gives nullptr; otherwise the
// pointer is into the static table and is not the caller's to free.
const InputFormat* findInputFormat(std::string_view name) {
  for (const InputFormat& format : inputFormats())
    if (format.name == name)
      return &format;
  return nullptr;
}

const OutputFormat* findOutputFormat(std::string_view name) {
  for (const OutputFormat& format : outputFormats())
    if (format.name == name)
      return &format;
  return nullptr;
}

std::string inputFormatNames() {
  return namesOf(inputFormats());
}

std::string outputFormatNames() {
  return namesOf(outputFormats());
}

namespace {

// The extension of the last path component, lower case, without the dot.
std::string lastExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot counts only inside the last component and not as its first character: "runs.d/graph",
  // ".gexf" and "out/.gz" all have no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
      dot == (slash == std::string_view::npos ? 0 : slash + 1))
    return std::string();
  return lowered(path.substr(dot + 1));
}

constexpr const char* COMPRESSION_SUFFIXES[] = {"gz", "bz2", "xz", "zst"};

} // namespace

// Returns the compression suffix in lower case without its dot, or an empty string when the last
// extension is not one of those listed.
std::string compressionExtension(std::string_view path) {
  const std::string extension = lastExtension(path);
  for (const char* suffix : COMPRESSION_SUFFIXES)
    if (extension == suffix)
      return extension;
  return std::string();
}

std::string formatExtension(std::string_view path) {
  const std::string compression = compressionExtension(path);
  // The extra 1 is the dot. "Web.GraphML.GZ" loses three characters and then gives "graphml";
  // "graph.gz" gives an empty string. A single suffix is removed, so "a.json.gz.xz" gives "gz".
  if (!compression.empty())
    path.remove_suffix(compression.size() + 1);
  return lastExtension(path);
}

const OutputFormat* outputFormatForPath(std::string_view path) {
  const std::string extension = formatExtension(path);
  // No extension means the default format, while an extension that no row lists gives nullptr, so
  // the caller can tell the two apart. "scores.csv.gz" selects csv.
  if (extension.empty())
    return &outputFormats().front();
  for (const OutputFormat& format : outputFormats())
    for (const std::string_view candidate : format.extensions)
      if (candidate == extension)
        return &format;
  return nullptr;
}

// Names what the input appears to be when it is not a graph. An empty result means no objection
// was found, not that the text is a graph. The tests run from specific to general, and the first
// match gives the wording.
std::string describeNonGraph(std::string_view head) {
  // The ELF magic is written as two literals because a hex escape takes all the hex digits that
  // follow it, and 'E' is one. The views end at the first NUL of their literal, so a magic
  // containing NUL could not be listed in this form.
  static const struct {
    std::string_view magic;
    const char* what;
  } magics[] = {
      {"\x89PNG", "a PNG image"},
      {"%PDF", "a PDF document"},
      {"PK\x03\x04", "a ZIP archive"},
      {"\x7F"
       "ELF",
       "an executable"},
      {"SQLite format 3", "an SQLite database"},
      {"PAR1", "a Parquet file"},
      {"\x93NUMPY", "a NumPy array"},
      {"\xFF\xD8\xFF", "a JPEG image"},
      {"GIF8", "a GIF image"},
      {"\x80\x02", "a Python pickle"},
      {"\x80\x03", "a Python pickle"},
      {"\x80\x04", "a Python pickle"},
      {"\x89HDF", "an HDF5 file"},
  };
  std::string archive = detail::describeArchive(head);
  if (!archive.empty())
    return archive;
  for (const auto& magic : magics)
    if (startsWith(head, magic.magic))
      return magic.what;
  // Asked before the UTF-16 test because xmlRootName also reads UTF-16, and the root's name tells
  // the user more than the encoding does.
  const std::string root = detail::xmlRootName(head);
  if (lowered(root) == "html")
    return "an HTML page";
  if (!root.empty())
    return "an XML document with root <" + root + ">";
  // Has to come before hasControls: ASCII text in UTF-16 is full of NUL bytes and would be
  // reported as binary data.
  if (isUtf16(head))
    return "UTF-16 text (convert it to UTF-8 first)";
  if (hasControls(head))
    return "binary data";
  if (!isUtf8(head))
    return "text in an encoding other than UTF-8 (convert it to UTF-8 first)";
  std::string kind = detail::describeTextKind(head, false);
  if (!kind.empty())
    return kind;
  if (looksLikeJson(head))
    return "JSON";
  return std::string();
}

namespace {

// Where the text after the comments and blanks that start `text` begins:
// XML comments and declarations, '#' lines (GML, DOT's preprocessor lines),
// DOT's // and /* */ comments. Such a start can be longer than a head.
std::size_t pastLeadingComments(std::string_view text) {
  std::size_t p = 0;
  for (;;) {
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
      ++p;
    const std::string_view rest = text.substr(p);
    // npos stands for both "no comment starts here" and "the comment is never closed". Either way
    // the scan stops at p, so an unclosed comment is not skipped.
    std::size_t end = std::string_view::npos;
    if (startsWith(rest, "<!--"))
      end = pastClosing(rest, "-->");
    else if (startsWith(rest, "<?"))
      end = pastClosing(rest, "?>");
    else if (startsWith(rest, "/*"))
      end = pastClosing(rest, "*/");
    else if (startsWith(rest, "#") || startsWith(rest, "//"))
      end = std::min(rest.find('\n'), rest.size());
    if (end == std::string_view::npos || end == 0)
      return p;
    p += end;
  }
}

} // namespace

// Picks the reader by content first, then by the path's extension, and falls back to the edge
// list. Throws InputError when the content is recognisably something else or is ambiguous. The
// returned reference is to static storage.
const InputFormat& detectInputFormat(const InputBuffer& input, std::string_view path) {
  std::string_view head = input.bytes().substr(0, HEAD_BYTES);
  // A UTF-8 byte-order mark would hide the opening characters that the detectors look for.
  if (startsWith(head, "\xEF\xBB\xBF"))
    head.remove_prefix(3);
  for (const InputFormat& format : inputFormats())
    if (format.detect != nullptr && format.detect(head))
      return format;
  // Comments longer than the head (a licence, a generator's notes): the
  // formats are told by what follows them, as far as that is.
  {
    std::string_view text = input.bytes();
    if (startsWith(text, "\xEF\xBB\xBF"))
      text.remove_prefix(3);
    // Scans the whole input rather than the head, since the comments may end far beyond it.
    const std::size_t skipped = pastLeadingComments(text);
    // Looks again only when the comments leave fewer than 64 bytes of the head in view. With a
    // full head of 8192 bytes, skipping 8128 does not trigger it and skipping 8129 does. The
    // second condition leaves out input that is nothing but comments.
    if (skipped + 64 > head.size() && skipped < text.size()) {
      const std::string_view after = text.substr(skipped, HEAD_BYTES);
      for (const InputFormat& format : inputFormats())
        if (format.detect != nullptr && format.detect(after))
          return format;
    }
  }
  // Text in UTF-16 or with CR line ends is told by what it holds, as UTF-8
  // with LF line ends; the edge list and the readers of lines convert it.
  std::string converted;
  if (detail::hasUtf16Mark(head) || detail::hasCrLineEnds(head)) {
    // UTF-16 units are two bytes long, so an odd last byte is dropped by clearing the lowest bit
    // of the size.
    std::string_view even = head.substr(0, head.size() & ~std::size_t{1});
    try {
      converted =
          detail::hasUtf16Mark(head) ? detail::utf16ToUtf8(even, input.name()) : std::string(head);
    } catch (const InputError&) {
      // The head may end between the two units of a surrogate pair, so conversion is tried once
      // more without the last unit. A second failure reaches the caller as an InputError.
      converted = detail::utf16ToUtf8(even.substr(0, even.size() - 2), input.name());
    }
    converted = detail::withLfLineEnds(converted);
    // From here on head is a view of converted, so the description below judges the converted text
    // and converted must not change any more.
    head = converted;
    // The input itself stays unconverted, so a row is accepted only if it is marked as able to
    // read such text.
    for (const InputFormat& format : inputFormats())
      if (format.detect != nullptr && format.detect(head) && format.readsConvertedText)
        return format;
  }
  const std::string what = describeNonGraph(head);
  const std::string formats = " (formats: " + inputFormatNames() + ")";
  if (!what.empty())
    throw InputError(input.name() + ": looks like " + what +
                     ", which is not a graph format this command reads" + formats);
  // The name is consulted after the content, so a misleading extension cannot override what a
  // detector recognised.
  const std::string extension = formatExtension(path);
  if (!extension.empty()) {
    if (extension == "gxf")
      throw InputError(input.name() +
                       ": looks like a GXF file (by its name), which is not a "
                       "graph format this command reads" +
                       formats);
    // Extensions of the edge list are passed over: a ".csv" or ".txt" file still has to go through
    // the matrix check below.
    for (const InputFormat& format : inputFormats())
      for (const std::string_view candidate : format.extensions)
        if (candidate == extension && format.name != "edgelist")
          return format;
  }
  // Reading a matrix as an edge list would give a wrong graph without an error, so the user has to
  // choose. The advice on how is left out when optionName returns an empty string.
  if (converted.empty() && detail::looksLikeSquareMatrix(input.bytes())) {
    const std::string matrix = optionName("--input-format", "adjmatrix");
    throw InputError(input.name() +
                     ": looks like an adjacency matrix (n rows of n numbers), which could also be "
                     "an edge list with data columns" +
                     (matrix.empty() ? std::string()
                                     : "; name it with " + matrix + " or " +
                                           optionName("--input-format", "edgelist")));
  }
  // An edge list is read as one only when its rows have the shape of one.
  static const InputFormat recognised = [] {
    // Works on a copy, so the table's own row keeps the reader that accepts rows of differing
    // length for use by name.
    InputFormat row = *findInputFormat("edgelist");
    row.read = readRecognisedEdgeList;
    return row;
  }();
  return recognised;
}

} // namespace ymr::io
