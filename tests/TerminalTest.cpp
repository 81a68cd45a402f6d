// The status line as a person sees it: the command runs on a pseudo-terminal
// and its bytes go through a small emulation of a terminal line (carriage
// return, erase to the end of the line, line feed), so that the test checks
// what is on the screen rather than which bytes were sent.
#include "support/CommandRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifdef YELMORA_EXE

namespace fs = std::filesystem;

namespace {

// What a terminal shows: the finished lines and the line the cursor is on.
struct Screen {
  std::vector<std::string> lines;
  std::string line;
  std::size_t cursor = 0;
  // The most characters any line held at any moment.
  std::size_t widest = 0;
  std::string raw;

  void feed(std::string_view bytes) {
    raw += bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        cursor = 0;
      } else if (c == '\n') {
        lines.push_back(line);
        line.clear();
        cursor = 0;
      } else if (c == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~'))
          ++end;
        if (end < bytes.size() && bytes[end] == 'K')
          line.erase(std::min(cursor, line.size()));
        i = end;
      } else {
        if (cursor < line.size())
          line[cursor] = c;
        else
          line.push_back(c);
        ++cursor;
        std::size_t characters = 0;
        for (const char b : line)
          characters += (static_cast<unsigned char>(b) & 0xC0) != 0x80 ? 1 : 0;
        widest = std::max(widest, characters);
      }
    }
  }
};

struct Session {
  Screen screen;
  int status = -1; // exit code, or 128 + signal
};

class Terminal : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yelmora-terminal-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A graph that takes the measure a while: a long path with a triangle on
  // every sixth node, so that there is a core and a forest to number.
  std::string bigGraph() {
    const fs::path path = dir / "big.txt";
    std::ofstream out(path);
    constexpr int NODES = 400000;
    for (int i = 0; i < NODES; ++i)
      out << i << ' ' << i + 1 << '\n';
    for (int i = 0; i < NODES; i += 6)
      out << i << ' ' << i + 2 << '\n';
    return path.string();
  }

  // Runs the command with standard error (and standard output unless
  // `stdoutTo` names a file) on a new terminal `columns` wide. When
  // `interruptOn` is set, types Ctrl-C once the line shows that text.
  Session start(const std::vector<std::string>& args, unsigned short columns = 80,
                const std::string& stdoutTo = "", const std::string& interruptOn = "") {
    // Canonical mode with signals and without echo, so that a typed Ctrl-C
    // interrupts without "^C" on the screen.
    termios mode{};
    mode.c_iflag = ICRNL;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_cflag = CS8 | CREAD;
    mode.c_lflag = ISIG | ICANON;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = 034;
    mode.c_cc[VERASE] = 0177;
    mode.c_cc[VKILL] = 025;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    ::cfsetispeed(&mode, B38400);
    ::cfsetospeed(&mode, B38400);
    ymr::test::CommandSetup how;
    how.terminal = ymr::test::TerminalSetup{mode, columns, 24};
    how.output = stdoutTo;
    ymr::test::CommandRun command(YELMORA_EXE, args, dir, how);
    const int master = command.terminal();
    Session result;
    bool interrupted = interruptOn.empty();
    char buffer[4096];
    for (;;) {
      struct pollfd ready = {master, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) {
        ADD_FAILURE() << "no output for a minute";
        ::kill(command.processId(), SIGKILL);
        break;
      }
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) // EIO once the child has closed its side
        break;
      result.screen.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      if (!interrupted && result.screen.line.find(interruptOn) != std::string::npos) {
        interrupted = true;
        EXPECT_EQ(::write(master, "\x03", 1), 1);
      }
    }
    result.status = command.status();
    EXPECT_TRUE(interrupted) << "never saw \"" << interruptOn << "\"";
    return result;
  }

  fs::path dir;
};

std::vector<std::string> fileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST_F(Terminal, OutputLinesCarryNoProgressText) {
  const fs::path example = fs::path(EXAMPLES_DIR) / "two-cycles.txt";
  const Session run = start({"run", "Connected Tree Component", example.string()});
  EXPECT_EQ(run.status, 0);
  // The status line was drawn, and then cleared before the first value.
  EXPECT_NE(run.screen.raw.find("yelmora: reading"), std::string::npos) << run.screen.raw;
  EXPECT_EQ(run.screen.lines, fileLines(fs::path(EXAMPLES_DIR) / "two-cycles.expected.tsv"));
  EXPECT_EQ(run.screen.line, "");
}

TEST_F(Terminal, InterruptClearsTheLine) {
  // The input is a FIFO that this test holds open and never writes, so the
  // command is still reading, its status line drawn, when Ctrl-C is typed.
  const fs::path fifo = dir / "input.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int held = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const Session run = start({"run", "ctc", fifo.string(), "-o", (dir / "out.tsv").string()}, 80,
                            (dir / "stdout").string(), "reading");
  ::close(held);
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_EQ(run.screen.line, "") << run.screen.raw.substr(run.screen.raw.size() - 200);
  EXPECT_TRUE(run.screen.lines.empty()) << run.screen.lines.front();
  EXPECT_FALSE(fs::exists(dir / "out.tsv"));
}

TEST_F(Terminal, NarrowTerminalGetsShortLines) {
  const std::string graph = bigGraph();
  const Session run = start({"run", "ctc", graph, "-o", (dir / "out.tsv").string()}, 30);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.screen.raw.find("yelmora:"), std::string::npos);
  EXPECT_NE(run.screen.raw.find("s)"), std::string::npos) << "no clock shown";
  EXPECT_LE(run.screen.widest, 29u);
  EXPECT_EQ(run.screen.line, "");
  EXPECT_TRUE(run.screen.lines.empty()) << run.screen.lines.front();
}

} // namespace

#else
TEST(Terminal, NeedsTheRunner) {
  GTEST_SKIP() << "built without the yelmora runner";
}
#endif
