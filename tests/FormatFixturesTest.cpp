// The yelmora command on files written by the tools graph people use
// (tests/data/formats, made by scripts/make-format-fixtures.py). Each row of
// the manifest names a fixture, a reference graph with the same node labels
// and what the command must do: give the classes of equal value that it gives
// on the reference, or refuse the file with one error line and no output.
// Classes, not values, are compared: the values number components in node
// order, which differs between formats.
#include "support/CommandRunner.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef YELMORA_EXE

namespace fs = std::filesystem;

namespace {

const std::string ALGORITHM = "Connected Tree Component";

struct Row {
  std::string file;      // relative to FORMATS_DIR
  std::string reference; // relative to FORMATS_DIR; empty for a refusal
  std::string expect;    // "partition" or "refused"
  std::vector<std::string> options;
  std::string name; // the test's name
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  out << row.file;
  for (const std::string& option : row.options)
    out << ' ' << option;
  return out;
}

using ymr::test::readFile;

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos)
      return parts;
    begin = end + 1;
  }
}

// A test name: letters and digits of the file and options, '_' for the rest.
std::string testName(const std::string& file, const std::vector<std::string>& options) {
  std::string text = file;
  for (const std::string& option : options)
    text += "_" + option;
  std::string name;
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum)
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_')
    name.pop_back();
  return name;
}

// The rows of the manifest, in order. A malformed manifest gives one row that
// fails with the reason, so that the fault is shown rather than no test.
std::vector<Row> manifest() {
  const fs::path path = fs::path(FORMATS_DIR) / "manifest.tsv";
  std::ifstream in(path);
  std::vector<Row> rows;
  std::set<std::string> names;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields = split(line, '\t');
    Row row;
    if (fields.size() != 4 || (fields[2] != "partition" && fields[2] != "refused") ||
        (fields[2] == "partition") == fields[1].empty()) {
      row.expect = "manifest line " + std::to_string(number) + " is malformed: " + line;
      row.name = "ManifestLine" + std::to_string(number);
      rows.push_back(row);
      continue;
    }
    row.file = fields[0];
    row.reference = fields[1];
    row.expect = fields[2];
    std::istringstream words(fields[3]);
    for (std::string word; words >> word;)
      row.options.push_back(word);
    row.name = testName(row.file, row.options);
    while (!names.insert(row.name).second)
      row.name += "_again";
    rows.push_back(row);
  }
  if (rows.empty()) {
    Row row;
    row.expect = "no rows in " + path.string();
    row.name = "ManifestMissing";
    rows.push_back(row);
  }
  return rows;
}

// The rows read again from standard input: for every extension (the format,
// as far as a name tells), the first uncompressed text row the command reads
// with no extra option, and every refusal. Without a name, the content alone
// must tell the format.
std::vector<Row> standardInputRows() {
  static const std::set<std::string> binary = {".gz", ".bz2", ".xz", ".zst", ".gt"};
  std::vector<Row> rows;
  std::set<std::string> seen;
  for (const Row& row : manifest()) {
    const std::string extension = fs::path(row.file).extension().string();
    if (row.expect == "refused" || (row.expect == "partition" && row.options.empty() &&
                                    !binary.count(extension) && seen.insert(extension).second))
      rows.push_back(row);
  }
  return rows;
}

using ymr::test::CommandOutcome;

// The node classes of a TSV result: labels of equal value, as sets.
using Partition = std::set<std::set<std::string>>;

// A folder for a run's files, and one beside it for the run's logs, so that
// a refusal can be seen to leave the first one empty.
class Command {
public:
  Command() : dir_(makeFolder()), logs_(makeFolder()) {}
  ~Command() {
    std::error_code ignored;
    for (const fs::path& folder : {dir_, logs_})
      if (!folder.empty())
        fs::remove_all(folder, ignored);
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const fs::path& dir() const { return dir_; }

  // Runs yelmora with `args`, standard input from `input`.
  CommandOutcome run(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    ymr::test::CommandSetup how;
    how.input = input;
    ymr::test::CommandRun command(YELMORA_EXE, args, logs_, how);
    return command.finish();
  }

private:
  static fs::path makeFolder() {
    std::string pattern = (fs::temp_directory_path() / "yelmora-formats-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
  }

  fs::path dir_;
  fs::path logs_;
};

// Groups a "node<TAB>value" table by value; a malformed line fails the test.
::testing::AssertionResult partitionOf(const std::string& tsv, Partition& partition) {
  std::map<std::string, std::set<std::string>> classes;
  std::istringstream lines(tsv);
  std::string line;
  std::size_t count = 0;
  std::set<std::string> labels;
  while (std::getline(lines, line)) {
    if (++count == 1) {
      if (line != "node\tvalue")
        return ::testing::AssertionFailure()
               << "the first line is not the header: [" << line << "]";
      continue;
    }
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string::npos)
      return ::testing::AssertionFailure() << "line " << count << " has no tab: [" << line << "]";
    const std::string label = line.substr(0, tab);
    if (!labels.insert(label).second)
      return ::testing::AssertionFailure() << "label [" << label << "] is written twice";
    classes[line.substr(tab + 1)].insert(label);
  }
  if (count == 0)
    return ::testing::AssertionFailure() << "no output";
  partition.clear();
  for (auto& entry : classes)
    partition.insert(std::move(entry.second));
  return ::testing::AssertionSuccess();
}

std::string shown(const std::set<std::string>& labels) {
  std::string text = "{";
  for (const std::string& label : labels)
    text += (text.size() > 1 ? ", " : "") + label;
  return text + "}";
}

// Equal partitions, or the classes each side has that the other lacks.
::testing::AssertionResult samePartition(const Partition& expected, const Partition& actual) {
  if (expected == actual)
    return ::testing::AssertionSuccess();
  std::set<std::string> expectedLabels, actualLabels;
  for (const auto& group : expected)
    expectedLabels.insert(group.begin(), group.end());
  for (const auto& group : actual)
    actualLabels.insert(group.begin(), group.end());
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << expected.size() << " classes of " << expectedLabels.size() << " nodes expected, "
          << actual.size() << " classes of " << actualLabels.size() << " nodes read";
  std::set<std::string> missing, extra;
  for (const std::string& label : expectedLabels)
    if (!actualLabels.count(label))
      missing.insert(label);
  for (const std::string& label : actualLabels)
    if (!expectedLabels.count(label))
      extra.insert(label);
  if (!missing.empty())
    failure << "\n  nodes missing: " << shown(missing);
  if (!extra.empty())
    failure << "\n  nodes not in the reference: " << shown(extra);
  for (const auto& group : expected)
    if (!actual.count(group))
      failure << "\n  expected class not read: " << shown(group);
  for (const auto& group : actual)
    if (!expected.count(group))
      failure << "\n  class read, not expected: " << shown(group);
  return failure;
}

// The command's classes on a reference, computed once per reference.
const Partition* referencePartition(const std::string& reference, std::string& problem) {
  static std::map<std::string, Partition> done;
  const auto found = done.find(reference);
  if (found != done.end())
    return &found->second;
  Command command;
  const CommandOutcome outcome =
      command.run({"run", ALGORITHM, (fs::path(FORMATS_DIR) / reference).string(), "--quiet"});
  Partition partition;
  if (outcome.status != 0) {
    problem = "the reference " + reference + " fails: " + outcome.err;
    return nullptr;
  }
  const ::testing::AssertionResult parsed = partitionOf(outcome.out, partition);
  if (!parsed) {
    problem = "the reference " + reference + " gives bad output: " + parsed.message();
    return nullptr;
  }
  return &done.emplace(reference, std::move(partition)).first->second;
}

// The message is one line "yelmora: error: ...".
::testing::AssertionResult isOneErrorLine(const std::string& err) {
  if (err.rfind("yelmora: error: ", 0) != 0 || err.back() != '\n' ||
      err.find('\n') != err.size() - 1)
    return ::testing::AssertionFailure() << "not one error line: [" << err << "]";
  return ::testing::AssertionSuccess();
}

// Runs the command on `row`'s fixture, named or on standard input, and checks
// the outcome the row expects.
void check(const Row& row, bool fromStandardInput) {
  ASSERT_FALSE(row.file.empty()) << row.expect;
  const fs::path fixture = fs::path(FORMATS_DIR) / row.file;
  ASSERT_TRUE(fs::is_regular_file(fixture)) << fixture << " is missing";
  Command command;
  ASSERT_FALSE(command.dir().empty()) << "no temporary folder";
  const fs::path output = command.dir() / "values.tsv";
  std::vector<std::string> args = {"run",     ALGORITHM, fromStandardInput ? "-" : fixture.string(),
                                   "--quiet", "-o",      output.string()};
  args.insert(args.end(), row.options.begin(), row.options.end());
  const CommandOutcome outcome =
      command.run(args, fromStandardInput ? fixture.string() : "/dev/null");

  if (row.expect == "refused") {
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_TRUE(isOneErrorLine(outcome.err));
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(output)) << "an output file was written";
    EXPECT_TRUE(fs::is_empty(command.dir())) << "files were left in the output's folder";
    return;
  }
  std::string problem;
  const Partition* expected = referencePartition(row.reference, problem);
  ASSERT_NE(expected, nullptr) << problem;
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  Partition actual;
  ASSERT_TRUE(partitionOf(readFile(output), actual));
  EXPECT_TRUE(samePartition(*expected, actual)) << "reference " << row.reference;
}

class FormatFixture : public ::testing::TestWithParam<Row> {};

TEST_P(FormatFixture, GivesTheExpectedOutcome) {
  check(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Manifest, FormatFixture, ::testing::ValuesIn(manifest()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

class FormatFixtureOnStandardInput : public ::testing::TestWithParam<Row> {};

TEST_P(FormatFixtureOnStandardInput, IsRecognisedByItsContent) {
  check(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Manifest, FormatFixtureOnStandardInput,
                         ::testing::ValuesIn(standardInputRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace

#endif // YELMORA_EXE
