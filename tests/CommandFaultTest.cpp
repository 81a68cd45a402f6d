// Fault tests of the yelmora command, run as a separate process: a full
// device, a run that fails after the output was opened, a signal while a
// large result is being written, plug-in folders holding libraries that are
// not plug-ins, cannot be opened, register a name that is taken, throw while
// registering or crash while loading, folders others could change, and
// measures that fail, throw or crash. In every case the command must report
// the fault, never claim success, and never leave a partial or temporary file
// or damage an earlier result.
#include "support/CommandRunner.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Set by the build to the command's path when the command is built.
#ifndef YELMORA_EXE
#define YELMORA_EXE ""
#endif

namespace {

namespace fs = std::filesystem;

const char* const MEASURE = "Connected Tree Component";

// A fresh directory per test, removed afterwards.
class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "yelmora-fault-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  fs::path path;
};

using ymr::test::listDir;
using ymr::test::readFile;
using ymr::test::writeFile;

// The lines of `text` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      lines.push_back(line);
  return lines;
}

// The command with standard input empty and standard output to `out` ("" : a
// file in `logs`). YELMORA_PLUGIN_PATH and YELMORA_DEBUG_PLUGINS are left out
// so that only the build tree's plug-in folder and the folders given are
// searched, in silence; `environment` adds NAME=VALUE entries.
class Command : public ymr::test::CommandRun {
public:
  Command(const std::vector<std::string>& args, const fs::path& logs, std::string out = "",
          const std::vector<std::string>& environment = {})
      : CommandRun(YELMORA_EXE, args, logs, setup(std::move(out), environment)) {}

  /// Exit code, or -1 when ended by a signal.
  int exitCode() {
    const int raw = wait();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

private:
  static ymr::test::CommandSetup setup(std::string out,
                                       const std::vector<std::string>& environment) {
    ymr::test::CommandSetup how;
    how.output = std::move(out);
    how.environment = environment;
    how.unset = {"YELMORA_PLUGIN_PATH", "YELMORA_DEBUG_PLUGINS"};
    return how;
  }
};

std::vector<std::string> run(const fs::path& input, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"run", MEASURE, input.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

class CommandFaultTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::string(YELMORA_EXE).empty())
      GTEST_SKIP() << "the yelmora command is not built";
    // A triangle with a tail: core 0, 1, 2 (value 0), forest 3, 4 (value 1).
    writeFile(dir.path / "graph.txt", "0 1\n1 2\n2 0\n2 3\n3 4\n");
  }
  TempDir dir;
  TempDir logs;
};

const char* const EXPECTED_TSV = "node\tvalue\n0\t0\n1\t0\n2\t0\n3\t1\n4\t1\n";

TEST_F(CommandFaultTest, FullDeviceFailsWithOneErrorLine) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::string stdoutTarget;
  };
  const Case cases[] = {
      {"-o /dev/full", {"-o", "/dev/full"}, ""},
      {"standard output on /dev/full", {}, "/dev/full"},
      {"-o /dev/full as json", {"-o", "/dev/full", "--output-format", "json"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command command(run(dir.path / "graph.txt", c.extra), logs.path, c.stdoutTarget);
    EXPECT_EQ(command.exitCode(), 1);
    const std::vector<std::string> errors = linesStartingWith(command.err(), "yelmora: error: ");
    ASSERT_EQ(errors.size(), 1u) << command.err();
    EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
  }
}

TEST_F(CommandFaultTest, FailedRunLeavesExistingOutputByteIdentical) {
  // Each input fails at another stage: before reading, while parsing, and
  // while writing (a label that tsv cannot hold, refused once the output file
  // is already open).
  struct Case {
    const char* what;
    std::string inputName;
    std::string content;
    const char* measure;
  };
  const Case cases[] = {
      {"missing input", "missing.txt", "", MEASURE},
      {"malformed GraphML", "bad.graphml", "<graphml><graph><node id=\"a\"/><edge source=\"a\"",
       MEASURE},
      {"GraphML edge to an undeclared node", "undeclared.graphml",
       "<graphml><graph><node id=\"a\"/><edge source=\"a\" target=\"b\"/></graph></graphml>",
       MEASURE},
      {"label tsv cannot hold", "tab.graphml",
       "<graphml><graph><node id=\"a&#9;b\"/><node id=\"c\"/><edge source=\"a&#9;b\" "
       "target=\"c\"/></graph></graphml>",
       MEASURE},
      {"unknown measure", "graph.txt", "", "No Such Measure"},
  };
  const std::string previous = std::string("previous result\n\0\xff binary tail", 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir outDir;
    const fs::path target = outDir.path / "result.tsv";
    writeFile(target, previous);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (!c.content.empty())
      writeFile(dir.path / c.inputName, c.content);
    std::vector<std::string> args = run(dir.path / c.inputName, {"-o", target.string(), "-q"});
    args[1] = c.measure;
    Command command(args, logs.path);
    EXPECT_EQ(command.exitCode(), 1);
    EXPECT_EQ(linesStartingWith(command.err(), "yelmora: error: ").size(), 1u) << command.err();
    EXPECT_EQ(readFile(target), previous);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listDir(outDir.path), std::vector<std::string>{"result.tsv"})
        << "a temporary file was left behind";
  }
}

#ifdef STOP_BEFORE_RENAME
// The files of `folder` other than `target`.
std::vector<fs::path> othersThan(const fs::path& folder, const fs::path& target) {
  std::vector<fs::path> others;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.path() != target)
      others.push_back(entry.path());
  return others;
}

TEST_F(CommandFaultTest, SignalWhileWritingLeavesNoPartialOrTemporaryFile) {
  // The preloaded library stops the command as it is about to give its
  // complete temporary file the target's name: the last moment of the write
  // phase, and the one where a lost signal would cost the earlier result.
  // The signal is sent while it is stopped, so it arrives right there.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> stopping = {
      std::string("LD_PRELOAD=") + STOP_BEFORE_RENAME,
      // The sanitizer runtime must come first among the libraries, which a
      // preload changes; the order does not matter to it here.
      "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  for (int signo : {SIGINT, SIGTERM}) {
    for (bool hadPrevious : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signo)) + (hadPrevious ? ", earlier result" : ""));
      const std::string earlier = hadPrevious ? "earlier result\n" : "";
      TempDir outDir;
      const fs::path target = outDir.path / "result.tsv";
      if (hadPrevious)
        writeFile(target, earlier);
      Command command(run(dir.path / "graph.txt", {"-o", target.string(), "-q"}), logs.path, "",
                      stopping);
      ASSERT_TRUE(command.waitUntilStopped())
          << "the command ended without renaming its output: " << command.err();
      const std::vector<fs::path> temporary = othersThan(outDir.path, target);
      ASSERT_EQ(temporary.size(), 1u);
      EXPECT_GT(fs::file_size(temporary[0]), 0u);
      if (hadPrevious)
        EXPECT_EQ(readFile(target), earlier);
      else
        EXPECT_FALSE(fs::exists(target));

      ASSERT_EQ(::kill(command.processId(), signo), 0);
      command.resume();
      const int status = command.wait();
      // Documented: exit status 128 + N when ended by signal N.
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 128 + signo);
      EXPECT_FALSE(fs::exists(temporary[0])) << "the temporary file was left";
      if (hadPrevious) {
        EXPECT_EQ(readFile(target), earlier);
        EXPECT_EQ(listDir(outDir.path), std::vector<std::string>{"result.tsv"});
      } else {
        EXPECT_TRUE(listDir(outDir.path).empty()) << "a partial or temporary file was left";
      }
    }
  }
}
#endif

#if defined(FAULT_UNRESOLVED_PLUGIN) && defined(FAULT_DUPLICATE_PLUGIN) && defined(MEASURE_PLUGIN)
TEST_F(CommandFaultTest, BrokenPluginFolderStillRunsTheMeasure) {
  // One folder with every kind of bad library next to a good copy of the
  // measure: a text file named like a library, a library with an unresolved
  // symbol, one that registers a name the core library already has, and a
  // second copy of the measure itself, whose name is taken by then.
  TempDir plugins;
  writeFile(plugins.path / "x.so", "this is not a shared library\n");
  fs::copy_file(FAULT_UNRESOLVED_PLUGIN, plugins.path / "unresolved.so");
  fs::copy_file(FAULT_DUPLICATE_PLUGIN, plugins.path / "duplicate.so");
  fs::copy_file(MEASURE_PLUGIN, plugins.path / "second-copy.so");
  const std::string folder = plugins.path.string();

  Command command(run(dir.path / "graph.txt", {"--plugin-path", folder}), logs.path);
  EXPECT_EQ(command.exitCode(), 0) << command.err();
  EXPECT_EQ(command.out(), EXPECTED_TSV);
  const std::string err = command.err();
  for (const char* file : {"x.so", "unresolved.so", "duplicate.so", "second-copy.so"})
    EXPECT_NE(err.find(folder + "/" + file), std::string::npos) << file << " not named in:\n"
                                                                << err;
  EXPECT_NE(err.find("yelmoraTestSymbolThatNothingDefines"), std::string::npos) << err;
  EXPECT_NE(err.find("\"Connected Component\""), std::string::npos) << err;
  EXPECT_NE(err.find("\"Connected Tree Component\""), std::string::npos) << err;

  // Quiet runs keep the warnings to themselves but still compute.
  Command quiet(run(dir.path / "graph.txt", {"--plugin-path", folder, "-q"}), logs.path);
  EXPECT_EQ(quiet.exitCode(), 0);
  EXPECT_EQ(quiet.out(), EXPECTED_TSV);

  // The listing names every failure and still exits 0: listing is not a job.
  Command list({"plugins", "--plugin-path", folder}, logs.path);
  EXPECT_EQ(list.exitCode(), 0) << list.err();
  const std::string listing = list.out();
  for (const char* file : {"x.so", "unresolved.so", "duplicate.so", "second-copy.so"})
    EXPECT_NE(listing.find(folder + "/" + file), std::string::npos) << listing;
  EXPECT_NE(listing.find("Connected Tree Component"), std::string::npos) << listing;
}
#endif

#if defined(FAULT_THROWING_REGISTRATION_PLUGIN) && defined(FAULT_MEASURES_PLUGIN) &&               \
    defined(FAULT_CRASHING_PLUGIN) && defined(MEASURE_PLUGIN)
// A plug-in folder of its own, holding copies of the given libraries.
class PluginFolderTest : public CommandFaultTest {
protected:
  fs::path folderWith(const std::vector<std::pair<std::string, std::string>>& libraries) {
    const fs::path folder = plugins.path / ("folder" + std::to_string(++folders));
    fs::create_directory(folder);
    for (const auto& [source, name] : libraries)
      fs::copy_file(source, folder / name);
    return folder;
  }
  TempDir plugins;
  int folders = 0;
};

TEST_F(PluginFolderTest, MeasureThatFailsOrThrowsFailsTheCommandAndWritesNothing) {
  const fs::path folder = folderWith({{FAULT_MEASURES_PLUGIN, "libfaulty.so"}});
  const struct {
    const char* measure;
    const char* reason;
  } cases[] = {
      {"Failing Measure", "\"Failing Measure\" failed on " /* file */},
      {"Throwing Measure", "an exception that is not a std::exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.measure);
    TempDir outDir;
    std::vector<std::string> args =
        run(dir.path / "graph.txt",
            {"--plugin-path", folder.string(), "-o", (outDir.path / "result.tsv").string()});
    args[1] = c.measure;
    Command command(args, logs.path);
    EXPECT_EQ(command.exitCode(), 1);
    const std::vector<std::string> errors = linesStartingWith(command.err(), "yelmora: error: ");
    ASSERT_EQ(errors.size(), 1u) << command.err();
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    EXPECT_TRUE(listDir(outDir.path).empty()) << "a partial or temporary file was left";
    EXPECT_EQ(command.out(), "");
  }
  // The reason a failing measure leaves with the progress reporter is shown.
  std::vector<std::string> args = run(dir.path / "graph.txt", {"--plugin-path", folder.string()});
  args[1] = "Failing Measure";
  Command failing(args, logs.path);
  EXPECT_EQ(failing.exitCode(), 1);
  EXPECT_NE(failing.err().find("graph.txt: the test measure fails on purpose"), std::string::npos)
      << failing.err();
}

TEST_F(PluginFolderTest, RegistrationThatThrowsIsNamedAndTheRunGoesOn) {
  const fs::path folder = folderWith({{FAULT_THROWING_REGISTRATION_PLUGIN, "libthrowing.so"},
                                      {FAULT_MEASURES_PLUGIN, "libfaulty.so"}});
  const std::string library = (folder / "libthrowing.so").string();
  Command command(run(dir.path / "graph.txt", {"--plugin-path", folder.string()}), logs.path);
  EXPECT_EQ(command.exitCode(), 0) << command.err();
  EXPECT_EQ(command.out(), EXPECTED_TSV);
  const std::string err = command.err();
  EXPECT_NE(err.find("yelmora: warning: " + library + ": plug-in registration from " + library +
                     " failed: no information object today"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("failed: an exception that is not a std::exception"), std::string::npos)
      << err;

  Command list({"plugins", "--plugin-path", folder.string()}, logs.path);
  EXPECT_EQ(list.exitCode(), 0) << list.err();
  const std::string listing = list.out();
  const std::size_t failed = listing.find("Failed to load:\n");
  ASSERT_NE(failed, std::string::npos) << listing;
  EXPECT_NE(listing.find(library + ": registers no plug-in", failed), std::string::npos);
  EXPECT_NE(listing.find("  Failing Measure\n"), std::string::npos) << listing;
}

TEST_F(PluginFolderTest, FolderOfBrokenLibrariesShowsEveryReason) {
  // Nothing here loads: a text file named like a library, and a copy of the
  // measure, whose name the build tree's copy has taken.
  const fs::path folder = folderWith({{MEASURE_PLUGIN, "libcopy.so"}});
  writeFile(folder / "libtext.so", "this is not a shared library\n");
  const std::string copy = (folder / "libcopy.so").string();
  const std::string text = (folder / "libtext.so").string();
  const std::string folderError = "yelmora: error: plug-in folder " + folder.string() +
                                  " holds no plug-in that loads (2 libraries failed)\n";

  // In a run, every reason is a warning before the one error line, even with
  // --quiet, since they explain why the run fails.
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "not quiet");
    std::vector<std::string> extra = {"--plugin-path", folder.string()};
    if (quiet)
      extra.push_back("-q");
    Command command(run(dir.path / "graph.txt", extra), logs.path);
    EXPECT_EQ(command.exitCode(), 1);
    const std::string err = command.err();
    EXPECT_EQ(command.out(), "");
    EXPECT_NE(err.find("yelmora: warning: " + copy + ": plug-in \"Connected Tree Component\" of " +
                       copy + " refused: that name is already registered by "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("yelmora: warning: " + text + ": cannot be opened: "), std::string::npos)
        << err;
    ASSERT_GE(err.size(), folderError.size());
    EXPECT_EQ(err.substr(err.size() - folderError.size()), folderError) << err;
    EXPECT_EQ(linesStartingWith(err, "yelmora: error: ").size(), 1u) << err;
  }

  // The listing fails too and writes nothing on standard output; its
  // "Failed to load" section goes before the error.
  Command list({"plugins", "--plugin-path", folder.string()}, logs.path);
  EXPECT_EQ(list.exitCode(), 1);
  EXPECT_EQ(list.out(), "");
  const std::string err = list.err();
  EXPECT_EQ(err.rfind("Failed to load:\n", 0), 0u) << err;
  EXPECT_NE(err.find("  " + copy + ": plug-in \"Connected Tree Component\""), std::string::npos)
      << err;
  EXPECT_NE(err.find("  " + text + ": cannot be opened: "), std::string::npos) << err;
  ASSERT_GE(err.size(), folderError.size());
  EXPECT_EQ(err.substr(err.size() - folderError.size()), folderError) << err;
}

TEST_F(PluginFolderTest, FolderOrLibraryOthersCouldChangeIsRefused) {
  struct Case {
    const char* what;
    bool folderMode; // chmod/chown the folder, else the library
    mode_t mode;     // 0: leave the mode alone
    bool giveAway;   // owned by nobody
    const char* reason;
  };
  const Case cases[] = {
      {"world-writable folder", true, 0777, false, "is writable by every user (mode 0777)"},
      {"world-writable sticky folder", true, 01777, false, "is writable by every user (mode 1777)"},
      {"world-writable library", false, 0666, false, "is writable by every user (mode 0666)"},
      {"folder of another user", true, 0, true, "is owned by nobody (uid 65534)"},
      {"library of another user", false, 0, true, "is owned by nobody (uid 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.giveAway && ::geteuid() != 0) {
      std::cout << "skipped without root: " << c.what << '\n';
      continue;
    }
    const fs::path folder = folderWith({{FAULT_MEASURES_PLUGIN, "libfaulty.so"}});
    const fs::path target = c.folderMode ? folder : folder / "libfaulty.so";
    if (c.mode != 0) {
      ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    }
    if (c.giveAway) {
      ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }

    const struct {
      const char* what;
      std::vector<std::string> args;
      bool measures; // allowed, it prints the values; else the listing
    } commands[] = {
        {"run", run(dir.path / "graph.txt", {"--plugin-path", folder.string()}), true},
        {"plugins", {"plugins", "--plugin-path", folder.string()}, false},
    };
    for (const auto& command : commands) {
      SCOPED_TRACE(command.what);
      std::vector<std::string> args = command.args;
      Command refused(args, logs.path);
      EXPECT_EQ(refused.exitCode(), 1);
      EXPECT_EQ(refused.out(), "");
      const std::string err = refused.err();
      const std::vector<std::string> errors = linesStartingWith(err, "yelmora: error: ");
      ASSERT_EQ(errors.size(), 1u) << err;
      EXPECT_NE(err.find(target.string() + ": refused: "), std::string::npos) << err;
      EXPECT_NE(err.find(c.reason), std::string::npos) << err;
      if (c.folderMode) {
        EXPECT_NE(errors[0].find("--allow-unsafe-plugin-folder"), std::string::npos) << errors[0];
      }

      // Someone who means it may load it anyway.
      args.push_back("--allow-unsafe-plugin-folder");
      Command allowed(args, logs.path);
      EXPECT_EQ(allowed.exitCode(), 0) << allowed.err();
      if (command.measures) {
        EXPECT_EQ(allowed.out(), EXPECTED_TSV);
      } else {
        EXPECT_NE(allowed.out().find("  Throwing Measure\n"), std::string::npos);
      }
    }
  }
}

// Runs the command until it dies by a signal, without leaving a core file,
// and with the sanitizers' own SEGV handler off: the command's handler must
// chain to whatever is installed, and the test wants the signal itself.
struct Crash {
  Crash(const std::vector<std::string>& args, const fs::path& logs,
        std::vector<std::string> environment = {}) {
    struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                          (asan != nullptr && *asan != '\0' ? ":" : "") + "handle_segv=0");
    Command command(args, logs, "", environment);
    status = command.wait();
    err = command.err();
  }
  int status = 0;
  std::string err;
};

TEST_F(PluginFolderTest, CrashWhileLoadingNamesTheLibrary) {
  const fs::path folder = folderWith({{FAULT_CRASHING_PLUGIN, "libcrash.so"}});
  const std::string library = (folder / "libcrash.so").string();
  const std::string fatal =
      "yelmora: fatal: signal 11 (Segmentation fault) while loading plug-in library " + library +
      "\n";
  const std::string announced = "yelmora: loading plug-in library " + library + "\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    bool announces;
  } cases[] = {
      {"plugins", {"plugins", "--plugin-path", folder.string()}, {}, false},
      {"run", run(dir.path / "graph.txt", {"--plugin-path", folder.string()}), {}, false},
      {"plugins --verbose", {"plugins", "--verbose", "--plugin-path", folder.string()}, {}, true},
      {"run --verbose",
       run(dir.path / "graph.txt", {"--verbose", "--plugin-path", folder.string()}),
       {},
       true},
      {"YELMORA_DEBUG_PLUGINS=1",
       {"plugins", "--plugin-path", folder.string()},
       {"YELMORA_DEBUG_PLUGINS=1"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Crash crash(c.args, logs.path, c.environment);
    ASSERT_TRUE(WIFSIGNALED(crash.status)) << "status " << crash.status << ": " << crash.err;
    EXPECT_EQ(WTERMSIG(crash.status), SIGSEGV);
    ASSERT_GE(crash.err.size(), fatal.size()) << crash.err;
    EXPECT_EQ(crash.err.substr(crash.err.size() - fatal.size()), fatal) << crash.err;
    // Verbose names the library before it is opened, that is before the crash.
    const std::size_t announcedAt = crash.err.find(announced);
    if (c.announces) {
      EXPECT_LT(announcedAt, crash.err.size() - fatal.size()) << crash.err;
    } else {
      EXPECT_EQ(announcedAt, std::string::npos) << crash.err;
    }
  }
}

TEST_F(PluginFolderTest, CrashWhileMeasuringNamesTheMeasure) {
  const fs::path folder = folderWith({{FAULT_MEASURES_PLUGIN, "libfaulty.so"}});
  const fs::path input = dir.path / "graph.txt";
  // To a file: the crash must not leave the temporary file beside it.
  const fs::path output = dir.path / "out" / "result.tsv";
  fs::create_directories(output.parent_path());
  std::vector<std::string> args =
      run(input, {"--plugin-path", folder.string(), "-o", output.string()});
  args[1] = "Crashing Measure";
  const Crash crash(args, logs.path);
  EXPECT_TRUE(fs::is_empty(output.parent_path())) << "a temporary file was left";
  ASSERT_TRUE(WIFSIGNALED(crash.status)) << "status " << crash.status << ": " << crash.err;
  EXPECT_EQ(WTERMSIG(crash.status), SIGSEGV);
  EXPECT_NE(crash.err.find("yelmora: fatal: signal 11 (Segmentation fault) while running measure "
                           "\"Crashing Measure\" on " +
                           input.string() + "\n"),
            std::string::npos)
      << crash.err;
}
#endif

} // namespace
