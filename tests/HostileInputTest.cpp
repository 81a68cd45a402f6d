// The command against what a hostile or careless user tries: the input or an
// output named twice under different spellings, a measure that ends the
// process, a file cut short while it is read. Each case must end in either
// the right values or a refusal naming the file and the reason, with earlier
// output kept: never a signal, a leftover temporary file, or success with
// values missing.
#include "support/CommandRunner.h"
#include "support/Files.h"
#ifdef YELMORA_FATAL_SIGNAL
#include "FatalSignal.h"
#endif

#include <yelmora/io/AtomicOutputFile.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/MappedInputGuard.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Set by the build to the command's path and to a test plug-in's when the
// command is built; without it the tests that run the command skip.
#ifndef YELMORA_EXE
#define YELMORA_EXE ""
#endif
#ifndef EXITING_MEASURES_PLUGIN
#define EXITING_MEASURES_PLUGIN ""
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char* const MEASURE = "Connected Tree Component";

using ymr::test::listDir;
using ymr::test::readFile;
using ymr::test::writeFile;

class HostileInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yelmora-hostile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    fs::create_directory(dir / "logs");
    fs::create_directory(dir / "work");
    // A triangle with a tail: core 0, 1, 2 (value 0), forest 3, 4 (value 1).
    graph = dir / "work" / "graph.txt";
    writeFile(graph, GRAPH);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // `yelmora ARGS` in the folder `work`, standard output to the log.
  ymr::test::CommandOutcome run(const std::vector<std::string>& args) {
    if (std::string(YELMORA_EXE).empty())
      throw std::runtime_error("the yelmora command is not built");
    ymr::test::CommandSetup how;
    how.unset = {"YELMORA_PLUGIN_PATH", "YELMORA_DEBUG_PLUGINS"};
    const fs::path back = fs::current_path();
    fs::current_path(dir / "work");
    ymr::test::CommandRun command(YELMORA_EXE, args, dir / "logs", how);
    fs::current_path(back);
    return command.finish();
  }

  static constexpr const char* GRAPH = "0 1\n1 2\n2 0\n2 3\n3 4\n";
  fs::path dir;
  fs::path graph;
};

TEST_F(HostileInputTest, OneFileUnderTwoNamesIsRefusedBeforeAnythingIsWritten) {
  if (std::string(YELMORA_EXE).empty())
    GTEST_SKIP() << "the yelmora command is not built";
  writeFile(dir / "work" / "old.json", "earlier values\n");
  fs::create_symlink("old.json", dir / "work" / "link.json");
  fs::create_symlink("new.json", dir / "work" / "dangling.json");
  fs::create_hard_link(graph, dir / "work" / "hard.txt");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"-o", "old.json", "--summary-file", "./old.json"}, "--summary-file ./old.json"},
      {{"-o", "link.json", "--summary-file", "old.json"}, "--summary-file old.json"},
      {{"-o", "new.json", "--summary-file", "../work/new.json"}, "--summary-file"},
      {{"-o", "dangling.json", "--summary-file", "new.json"}, "--summary-file"},
      {{"-o", "./graph.txt"}, "--output ./graph.txt is the input file graph.txt"},
      {{"-o", "hard.txt"}, "--output hard.txt is the input file graph.txt"},
      {{"-o", "x.tsv", "--summary-file", "hard.txt"}, "--summary-file hard.txt is the input"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", MEASURE, "graph.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ymr::test::CommandOutcome outcome = run(args);
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_THAT(outcome.err, StartsWith("yelmora: error: "));
    EXPECT_THAT(outcome.err, HasSubstr(c.message));
  }
  // The same for draw; the input as standard input too.
  fs::copy_file(graph, dir / "work" / "graph.svg");
  EXPECT_EQ(
      run({"draw", MEASURE, "graph.svg", "--input-format", "edgelist", "-o", "./graph.svg"}).status,
      2);
  EXPECT_EQ(readFile(graph), GRAPH);
  EXPECT_EQ(readFile(dir / "work" / "old.json"), "earlier values\n");
  EXPECT_EQ(listDir(dir / "work"),
            (std::vector<std::string>{"dangling.json", "graph.svg", "graph.txt", "hard.txt",
                                      "link.json", "old.json"}));
  // Different files still work, the summary beside the values.
  const ymr::test::CommandOutcome fine =
      run({"run", MEASURE, "graph.txt", "-o", "values.tsv", "--summary-file", "./summary.json"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_THAT(readFile(dir / "work" / "values.tsv"), HasSubstr("3\t1\n"));
}

TEST_F(HostileInputTest, MeasureThatEndsTheProcessIsAFailureAndLeavesNoTemporaryFile) {
  if (std::string(YELMORA_EXE).empty())
    GTEST_SKIP() << "the yelmora command is not built";
  writeFile(dir / "work" / "out.tsv", "earlier values\n");
  for (const std::string measure : {"Exit Zero Measure", "Exit Three Measure"}) {
    SCOPED_TRACE(measure);
    const ymr::test::CommandOutcome outcome = run(
        {"run", measure, "graph.txt", "--plugin-path", EXITING_MEASURES_PLUGIN, "-o", "out.tsv"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("yelmora: error: measure \"" + measure +
                                       "\" ended the process during its run\n"));
    EXPECT_EQ(readFile(dir / "work" / "out.tsv"), "earlier values\n");
    EXPECT_EQ(listDir(dir / "work"), (std::vector<std::string>{"graph.txt", "out.tsv"}));
  }
}

TEST_F(HostileInputTest, FileCutShortWhileMappedIsAnInputFailureNamingIt) {
#ifndef YELMORA_FATAL_SIGNAL
  GTEST_SKIP() << "the yelmora command, whose fatal-signal handler this is, is not built";
#else
  // Past the first page, so that the cut leaves mapped pages without a file.
  const fs::path file = dir / "work" / "big.txt";
  std::string content;
  while (content.size() < std::size_t{3} * 4096)
    content += GRAPH;
  writeFile(file, content);
  EXPECT_EXIT(
      {
        ymr::installFatalSignalHandlers();
        const ymr::io::InputBuffer input = ymr::io::InputBuffer::open(file.string());
        if (::truncate(file.c_str(), 0) != 0)
          std::_Exit(99);
        volatile char last = input.bytes()[input.bytes().size() - 1];
        (void)last;
        std::_Exit(98);
      },
      ::testing::ExitedWithCode(1),
      "yelmora: error: " + file.string() + ": the file changed while it was read\n");
  // Elsewhere a bus error stays a crash.
  EXPECT_EQ(ymr::io::InputBuffer::changedFileMessage(&content), nullptr);
#endif
}

TEST_F(HostileInputTest, GuardedReadOfAFileCutShortGoesOnAndNamesTheFile) {
  const fs::path file = dir / "work" / "big.txt";
  std::string content;
  while (content.size() < std::size_t{5} * 4096)
    content += GRAPH;
  writeFile(file, content);
  struct sigaction before {};
  ::sigaction(SIGBUS, nullptr, &before);
  {
    const ymr::io::MappedInputGuard guard;
    const ymr::io::InputBuffer input = ymr::io::InputBuffer::open(file.string());
    EXPECT_EQ(guard.changedFile(), "");
    ASSERT_EQ(::truncate(file.c_str(), 4096), 0);
    // Every page past the cut reads as zeros, the pages before it as before.
    const std::string_view bytes = input.bytes();
    ASSERT_EQ(bytes.size(), content.size());
    EXPECT_EQ(bytes.substr(0, 4096), std::string_view(content).substr(0, 4096));
    EXPECT_EQ(std::count(bytes.begin() + 4096, bytes.end(), '\0'),
              static_cast<std::ptrdiff_t>(bytes.size() - 4096));
    const std::string expected = file.string() + ": the file changed while it was read";
    EXPECT_EQ(guard.changedFile(), expected);
    try {
      guard.throwIfChanged();
      ADD_FAILURE() << "no InputError";
    } catch (const ymr::io::InputError& error) {
      EXPECT_EQ(error.what(), expected);
    }
    // A guard made later knows only of later cuts.
    const ymr::io::MappedInputGuard later;
    EXPECT_EQ(later.changedFile(), "");
    EXPECT_NO_THROW(later.throwIfChanged());
  }
  // With the last guard gone, the earlier handler is back.
  struct sigaction after {};
  ::sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

TEST_F(HostileInputTest, GuardLeavesABusErrorElsewhereACrash) {
  // A mapping of a file that no input buffer holds: the guard must not hide
  // its bus error.
  const fs::path file = dir / "work" / "other.bin";
  constexpr std::size_t SIZE = std::size_t{3} * 4096;
  writeFile(file, std::string(SIZE, 'x'));
  EXPECT_DEATH(
      {
        const ymr::io::MappedInputGuard guard;
        const int fd = ::open(file.c_str(), O_RDONLY);
        void* const mapped = ::mmap(nullptr, SIZE, PROT_READ, MAP_PRIVATE, fd, 0);
        if (fd < 0 || mapped == MAP_FAILED || ::truncate(file.c_str(), 0) != 0)
          std::_Exit(0);
        volatile char last = static_cast<const char*>(mapped)[SIZE - 1];
        (void)last;
        std::_Exit(0);
      },
      "");
}

TEST_F(HostileInputTest, NamesAndMessagesReachStandardErrorEscaped) {
  if (std::string(YELMORA_EXE).empty())
    GTEST_SKIP() << "the yelmora command is not built";
  const std::string odd = "a\x1b[31mb\nc";
  writeFile(dir / "work" / (odd + ".txt"), "0 1\n<a b>\n");
  const std::vector<std::vector<std::string>> cases = {
      {"run", MEASURE, odd + "-missing.txt"},
      {"run", MEASURE, odd + ".txt"},
      {"run", MEASURE, "graph.txt", "-o", odd + "/out.tsv"},
      {"run", "Controls Measure", "graph.txt", "--plugin-path", EXITING_MEASURES_PLUGIN},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[2] + " " + args.back());
    const ymr::test::CommandOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, 1);
    // One line, no control character in it.
    EXPECT_THAT(outcome.err, StartsWith("yelmora: error: "));
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("\\x1b"));
  }
}

} // namespace
