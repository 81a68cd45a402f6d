// Compressed input and output: every compression read back from memory,
// files and pipes, cut short, damaged, concatenated, bounded by the stream
// limit, and checked against the compression tools themselves.
#include <yelmora/io/CompressedSink.h>
#include <yelmora/io/Compression.h>
#include <yelmora/io/InputBuffer.h>

#include "support/CommandRunner.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ymr::io;

namespace {

const Compression ALL[] = {Compression::GZIP, Compression::BZIP2, Compression::XZ,
                           Compression::ZSTD};

std::string compressed(Compression compression, const std::string& text) {
  StringSink out;
  CompressedSink sink(out, compression, "<memory>");
  // In uneven pieces, as writers hand them over.
  for (std::size_t at = 0; at < text.size(); at += 1000 + at % 7)
    sink.write(std::string_view(text).substr(at, 1000 + at % 7));
  sink.finish();
  return out.text;
}

// An edge list of `lines` random edges, the same for the same seed.
std::string edgeList(std::size_t lines, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> node(0, 100000);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i)
    text += std::to_string(node(random)) + '\t' + std::to_string(node(random)) + '\n';
  return text;
}

std::string randomBytes(std::size_t count) {
  std::mt19937_64 random(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random());
  return bytes;
}

[[maybe_unused]] std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using ymr::test::writeFile;

// The standard output of a shell command, and whether it exited with 0.
std::pair<std::string, bool> shell(const std::string& command) {
  std::string text;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return {text, false};
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, got);
  return {text, ::pclose(pipe) == 0};
}

bool haveTool(Compression compression) {
  return shell("command -v " + std::string(compressionName(compression)) + " >/dev/null").second;
}

// What a function threw as InputError, "" when it returned.
template <typename F>
std::string inputError(F&& function) {
  try {
    function();
  } catch (const InputError& error) {
    return error.what();
  }
  return "";
}

// Feeds `bytes` into a pipe from another thread, `piece` bytes per write, so
// that the reader gets the stream cut at arbitrary places.
class PipeFeed {
public:
  PipeFeed(std::string bytes, std::size_t piece) : bytes(std::move(bytes)) {
    if (::pipe(fds) != 0)
      throw std::runtime_error("pipe failed");
    writer = std::thread([this, piece] {
      for (std::size_t at = 0; at < this->bytes.size();) {
        const std::size_t count = std::min(piece, this->bytes.size() - at);
        const ssize_t wrote = ::write(fds[1], this->bytes.data() + at, count);
        if (wrote < 0 && errno == EINTR)
          continue;
        if (wrote < 0)
          break; // the reader stopped early
        at += static_cast<std::size_t>(wrote);
      }
      ::close(fds[1]);
    });
  }
  ~PipeFeed() {
    ::close(fds[0]); // a writer still blocked gets EPIPE
    writer.join();
  }
  /// A name that opens the pipe's read end.
  std::string path() const { return "/dev/fd/" + std::to_string(fds[0]); }
  int readEnd() const { return fds[0]; }

private:
  std::string bytes;
  int fds[2];
  std::thread writer;
};

class Compressed : public ::testing::TestWithParam<Compression> {
protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yelmora-compression-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  Compression kind() const { return GetParam(); }
  std::string format() const { return std::string(compressionName(kind())); }
  std::string suffix() const {
    static const char* const suffixes[] = {"", "gz", "bz2", "xz", "zst"};
    return suffixes[static_cast<int>(kind())];
  }

  fs::path dir;
};

std::string nameOf(const ::testing::TestParamInfo<Compression>& info) {
  return std::string(compressionName(info.param));
}

TEST_P(Compressed, ReadsBackFromMemoryFilesAndPipes) {
  // Random bytes are incompressible, so the compressed stream spans many of
  // the decoder's input chunks (as long as a progress step); a repeated line
  // shrinks so far that the buffer for its output grows several times.
  InputOptions options;
  options.progressStep = 1u << 16;
  std::string repeated;
  for (int i = 0; i < 1000000; ++i)
    repeated += "17 42\n";
  for (const std::string& text :
       {edgeList(50000), randomBytes(3u << 19), repeated, std::string()}) {
    const std::string packed = compressed(kind(), text);
    EXPECT_EQ(compressionOfContent(packed), kind());

    InputBuffer memory = InputBuffer::fromFileBytes(packed, "m", options);
    EXPECT_TRUE(memory.bytes() == text) << "from memory, " << text.size() << " bytes";
    EXPECT_EQ(memory.compression(), kind());

    // The content decides, not the name.
    const fs::path file = dir / "graph.txt";
    writeFile(file, packed);
    const InputBuffer mapped = InputBuffer::open(file.string(), options);
    EXPECT_TRUE(mapped.bytes() == text) << "from a file, " << text.size() << " bytes";

    // A moved buffer keeps its decompressed bytes.
    const InputBuffer moved = std::move(memory);
    EXPECT_TRUE(moved.bytes() == text);
  }
  const std::string text = edgeList(20000);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, std::size_t{1} << 20}) {
    PipeFeed feed(compressed(kind(), text), piece);
    EXPECT_TRUE(InputBuffer::open(feed.path()).bytes() == text) << "pipe, pieces of " << piece;
  }
}

TEST_P(Compressed, ReadsStandardInput) {
  const std::string text = edgeList(5000);
  PipeFeed feed(compressed(kind(), text), 777);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(feed.readEnd(), STDIN_FILENO), STDIN_FILENO);
  std::string got;
  std::string error = inputError([&] {
    const InputBuffer input = InputBuffer::open("-");
    got = std::string(input.bytes());
    EXPECT_EQ(input.name(), "<stdin>");
  });
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(got == text);
}

TEST_P(Compressed, ReadsConcatenatedStreamsWhole) {
  // Multi-member gzip (cat a.gz b.gz), parallel bzip2, xz and zstd alike.
  const std::string first = edgeList(3000, 1);
  const std::string second = edgeList(3000, 2);
  const std::string both =
      compressed(kind(), first) + compressed(kind(), "") + compressed(kind(), second);
  EXPECT_TRUE(InputBuffer::fromFileBytes(both, "m").bytes() == first + second);
  PipeFeed feed(both, 3);
  EXPECT_TRUE(InputBuffer::open(feed.path()).bytes() == first + second);
}

TEST_P(Compressed, RefusesEveryCutShortStream) {
  // Never a shorter graph: each prefix that still shows the magic is refused
  // as truncated, down to a stub of the magic itself: two bytes of a binary
  // magic, "BZh" for bzip2 (a single byte could be a text's).
  const std::string packed = compressed(kind(), edgeList(300));
  const std::string expected = "cut: truncated " + format() + " stream";
  for (std::size_t length = kind() == Compression::BZIP2 ? 3 : 2; length < packed.size();
       ++length) {
    const std::string error =
        inputError([&] { InputBuffer::fromFileBytes(packed.substr(0, length), "cut"); });
    ASSERT_EQ(error, expected) << "cut after " << length << " of " << packed.size() << " bytes";
  }
  // A stream followed by the start of another one is cut short too.
  const std::string error =
      inputError([&] { InputBuffer::fromFileBytes(packed + packed.substr(0, 20), "cut"); });
  EXPECT_EQ(error, expected);
  const fs::path file = dir / ("graph.txt." + suffix());
  writeFile(file, packed.substr(0, packed.size() / 2));
  EXPECT_EQ(inputError([&] { InputBuffer::open(file.string()); }),
            file.string() + ": truncated " + format() + " stream");
  // Stubs of the magic, from a file and from a pipe.
  writeFile(file, packed.substr(0, 3));
  EXPECT_EQ(inputError([&] { InputBuffer::open(file.string()); }),
            file.string() + ": truncated " + format() + " stream");
  {
    PipeFeed feed(packed.substr(0, 3), 1);
    EXPECT_EQ(inputError([&] { InputBuffer::open(feed.path()); }),
              feed.path() + ": truncated " + format() + " stream");
  }
}

TEST(StreamLimit, BoundsACompressedFileByItsSizeUnlessALimitIsGiven) {
  // 300 MiB of zeros in a few kilobytes: past 256 MiB and a thousand times
  // the file, it is refused before it takes the memory a quarter of the
  // machine would allow.
  const std::string packed =
      compressed(Compression::ZSTD, std::string(std::size_t{300} << 20, '0'));
  std::string pattern = (fs::temp_directory_path() / "yelmora-bomb-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path file = fs::path(pattern) / "bomb.zst";
  writeFile(file, packed);
  EXPECT_EQ(inputError([&] { InputBuffer::open(file.string()); }),
            file.string() + ": more than 268435456 bytes (the input limit for streams; raise it "
                            "with --max-input-size)");
  InputOptions options;
  options.maxStreamBytes = std::uint64_t{400} << 20;
  EXPECT_EQ(InputBuffer::open(file.string(), options).bytes().size(), std::size_t{300} << 20);
  fs::remove_all(pattern);
}

TEST_P(Compressed, RefusesDamagedData) {
  // Every single damaged byte is refused, or (in a header field no check
  // covers, such as the gzip time stamp) changes nothing: never other bytes.
  const std::string text = edgeList(300);
  const std::string packed = compressed(kind(), text);
  std::size_t refused = 0;
  for (std::size_t at = 0; at < packed.size(); ++at) {
    std::string damaged = packed;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
    std::string got;
    const std::string error =
        inputError([&] { got = std::string(InputBuffer::fromFileBytes(damaged, "bad").bytes()); });
    if (compressionOfContent(damaged) != kind())
      continue; // the magic itself: no longer compressed, read as it is
    if (error.empty()) {
      ASSERT_TRUE(got == text) << "damage at " << at << " gave other bytes";
    } else {
      ASSERT_EQ(error.rfind("bad: ", 0), 0u) << error;
      ++refused;
    }
  }
  EXPECT_GT(refused, packed.size() * 9 / 10);

  // Damage in the middle of the data names the compression and the file.
  std::string damaged = packed;
  for (std::size_t at = packed.size() / 3; at < packed.size() / 3 + 8; ++at)
    damaged[at] = static_cast<char>(damaged[at] ^ 0xff);
  const std::string error = inputError([&] { InputBuffer::fromFileBytes(damaged, "bad"); });
  EXPECT_EQ(error.rfind("bad: corrupt " + format() + " data", 0), 0u) << error;
}

TEST_P(Compressed, RefusesBytesAfterTheLastStream) {
  const std::string packed = compressed(kind(), "a b\n");
  // One byte may be the start of a further stream, cut short.
  const std::string cut = inputError([&] { InputBuffer::fromFileBytes(packed + "x", "tail"); });
  EXPECT_EQ(cut.rfind("tail: ", 0), 0u) << cut;
  const std::string error =
      inputError([&] { InputBuffer::fromFileBytes(packed + "trailing text\n", "tail"); });
  EXPECT_EQ(error.rfind("tail: corrupt " + format() + " data", 0), 0u) << error;
}

TEST_P(Compressed, BoundsTheDecompressedSize) {
  // A small file that expands far (a "zip bomb") stops at the limit, from a
  // file as from a pipe.
  const std::string text(1u << 20, '0');
  const std::string packed = compressed(kind(), text);
  InputOptions options;
  options.maxStreamBytes = text.size() - 1;
  const std::string expected = " more than 1048575 bytes (the input limit for streams; raise it "
                               "with --max-input-size)";
  EXPECT_EQ(inputError([&] { InputBuffer::fromFileBytes(packed, "bomb", options); }),
            "bomb:" + expected);
  const fs::path file = dir / "bomb";
  writeFile(file, packed);
  EXPECT_EQ(inputError([&] { InputBuffer::open(file.string(), options); }),
            file.string() + ":" + expected);
  {
    PipeFeed feed(packed, 1000);
    EXPECT_EQ(inputError([&] { InputBuffer::open(feed.path(), options); }),
              feed.path() + ":" + expected);
  }
  options.maxStreamBytes = text.size();
  EXPECT_EQ(InputBuffer::open(file.string(), options).bytes().size(), text.size());
}

TEST_P(Compressed, ReportsProgressInCompressedBytes) {
  const std::string packed = compressed(kind(), randomBytes(3u << 20));
  const fs::path file = dir / "graph";
  writeFile(file, packed);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  InputOptions options;
  options.progressStep = 1u << 20;
  options.progress = [&calls](std::size_t done, std::size_t total) {
    calls.emplace_back(done, total);
  };
  InputBuffer::open(file.string(), options);
  ASSERT_GE(calls.size(), 3u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, packed.size());
    EXPECT_LE(calls[i].first, packed.size());
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_EQ(calls.back().first, packed.size());

  calls.clear();
  PipeFeed feed(packed, 1u << 16);
  InputBuffer::open(feed.path(), options);
  ASSERT_FALSE(calls.empty());
  for (const auto& call : calls)
    EXPECT_EQ(call.second, 0u) << "a pipe has no known size";
}

TEST_P(Compressed, MatchesTheCompressionTool) {
  if (!haveTool(kind()))
    GTEST_SKIP() << format() << " is not installed";
  const std::string text = edgeList(50000);
  const fs::path plain = dir / "graph.txt";
  writeFile(plain, text);
  // What the tool writes, read here.
  const auto [fromTool, packedOk] = shell(format() + " -c < '" + plain.string() + "'" +
                                          (kind() == Compression::ZSTD ? " -q" : ""));
  ASSERT_TRUE(packedOk);
  EXPECT_TRUE(InputBuffer::fromFileBytes(fromTool, "tool").bytes() == text);
  // What is written here, read by the tool.
  const fs::path packed = dir / ("graph.txt." + suffix());
  writeFile(packed, compressed(kind(), text));
  const auto [unpacked, unpackedOk] = shell(format() + " -dc '" + packed.string() + "'");
  EXPECT_TRUE(unpackedOk);
  EXPECT_TRUE(unpacked == text);
}

INSTANTIATE_TEST_SUITE_P(EachCompression, Compressed, ::testing::ValuesIn(ALL), nameOf);

TEST(Compression, IsToldByMagicBytesOnly) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view head;
    Compression expected;
  } cases[] = {
      {"\x1f\x8b\x08\x00"sv, Compression::GZIP},
      {"\x1f\x8b"sv, Compression::NONE}, // too short to be sure
      {"\xfd"
       "7zXZ\0\0\x04"sv,
       Compression::XZ},
      {"\x28\xb5\x2f\xfd\x24"sv, Compression::ZSTD},
      {"\x5a\x2a\x4d\x18\x00"sv, Compression::ZSTD}, // a skippable frame
      {"BZh91AY&SY\x01"sv, Compression::BZIP2},
      {"BZh9\x17\x72\x45\x38\x50\x90"sv, Compression::BZIP2}, // an empty stream
      // An edge list whose first node is called BZh9 stays an edge list.
      {"BZh9 BZh8\nBZh8 x\n"sv, Compression::NONE},
      {"BZh0"
       "1AY&SY"sv,
       Compression::NONE},
      {"a b\n"sv, Compression::NONE},
      {""sv, Compression::NONE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compressionOfContent(c.head), c.expected) << ::testing::PrintToString(c.head);

  // A whole file that is a stub of a magic; a byte that text could start
  // with, or a text that goes on, is none.
  EXPECT_EQ(truncatedMagic("BZh91AY&S"sv), Compression::BZIP2);
  EXPECT_EQ(truncatedMagic("BZh"sv), Compression::BZIP2);
  EXPECT_EQ(truncatedMagic("\x28\xb5"sv), Compression::ZSTD);
  EXPECT_EQ(truncatedMagic("\x1f\x8b"sv), Compression::GZIP);
  EXPECT_EQ(truncatedMagic("\xfd"
                           "7z"sv),
            Compression::XZ);
  for (const std::string_view text : {"B"sv, "BZ"sv, "("sv, "BZh9 x"sv, "BZh0"sv, "a b\n"sv, ""sv})
    EXPECT_EQ(truncatedMagic(text), Compression::NONE) << text;

  EXPECT_EQ(compressionOfName("out.TSV.GZ"), Compression::GZIP);
  EXPECT_EQ(compressionOfName("a/b.bz2"), Compression::BZIP2);
  EXPECT_EQ(compressionOfName("b.csv.xz"), Compression::XZ);
  EXPECT_EQ(compressionOfName("b.zst"), Compression::ZSTD);
  EXPECT_EQ(compressionOfName("b.gz.tsv"), Compression::NONE);
  EXPECT_EQ(compressionOfName("dir.gz/b"), Compression::NONE);
  EXPECT_EQ(compressionOfName("-"), Compression::NONE);
}

TEST(StreamLimit, StopsPipesAndDevicesButNotFiles) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string text = edgeList(100);
  InputOptions options;
  options.maxStreamBytes = text.size();
  {
    PipeFeed feed(text, 10);
    EXPECT_TRUE(InputBuffer::open(feed.path(), options).bytes() == text) << "exactly the limit";
  }
  {
    PipeFeed feed(text + "x", 10);
    EXPECT_EQ(inputError([&] { InputBuffer::open(feed.path(), options); }),
              feed.path() + ": more than " + std::to_string(text.size()) +
                  " bytes (the input limit for streams; raise it with --max-input-size)");
  }
  // An endless device stops at the limit, with its name.
  options.maxStreamBytes = 1u << 20;
  EXPECT_EQ(inputError([&] { InputBuffer::open("/dev/zero", options); }),
            "/dev/zero: more than 1048576 bytes (the input limit for streams; raise it with "
            "--max-input-size)");
  // A regular file that is not compressed is mapped whole, whatever the limit.
  std::string pattern = (fs::temp_directory_path() / "yelmora-limit-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  writeFile(pattern, text);
  options.maxStreamBytes = 10;
  EXPECT_TRUE(InputBuffer::open(pattern, options).bytes() == text);
  fs::remove(pattern);

  // The default leaves room for the graph built from the bytes.
  EXPECT_GE(InputBuffer::defaultStreamLimit(), std::uint64_t{64} << 20);
}

TEST(StreamLimit, ReadsLongPlainPipesWhole) {
  std::signal(SIGPIPE, SIG_IGN);
  // Longer than the first room, so the buffer grows several times.
  const std::string text = edgeList(600000);
  PipeFeed feed(text, 100000);
  EXPECT_TRUE(InputBuffer::open(feed.path()).bytes() == text);
}

// A sink that fails once it has taken `room` bytes, like a full disk.
class FullSink : public OutputSink {
public:
  explicit FullSink(std::size_t room) : room(room) {}
  void write(std::string_view bytes) override {
    if (bytes.size() > room)
      throw OutputError("full: No space left on device");
    room -= bytes.size();
    text.append(bytes);
  }
  std::size_t room;
  std::string text;
};

TEST(CompressedSink, PassesTargetFailuresOnAndRefusesMisuse) {
  for (const Compression compression : ALL) {
    // Everything is held until it fills a large block, so a small failing
    // target fails in finish(): the caller then commits nothing.
    FullSink full(10);
    CompressedSink sink(full, compression, "out");
    sink.write(edgeList(1000));
    EXPECT_THROW(sink.finish(), OutputError) << compressionName(compression);

    StringSink out;
    CompressedSink done(out, compression, "out");
    done.finish();
    EXPECT_THROW(done.write("a"), std::logic_error);
    EXPECT_TRUE(InputBuffer::fromFileBytes(out.text, "empty").bytes().empty());
  }
  StringSink out;
  EXPECT_THROW(CompressedSink(out, Compression::NONE, "out"), std::invalid_argument);
}

#ifdef YELMORA_EXE

using Outcome = ymr::test::CommandOutcome;

// Runs the command with the bytes of the file `input` fed to it through a
// pipe, so that standard input is a stream.
Outcome runCommand(const std::vector<std::string>& args, const std::string& input,
                   const fs::path& dir, rlim_t fileSizeLimit = RLIM_INFINITY) {
  ymr::test::CommandSetup how;
  how.piped = readFile(input);
  how.fileSizeLimit = fileSizeLimit;
  ymr::test::CommandRun command(YELMORA_EXE, args, dir, how);
  return command.finish();
}

class CompressionCommand : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yelmora-compression-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    writeFile(dir / "graph.txt", "a b\nb c\nd e\n");
    plain = runCommand({"run", ALGORITHM, (dir / "graph.txt").string(), "-q"}, "/dev/null", dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
  }
  void TearDown() override { fs::remove_all(dir); }

  const std::string ALGORITHM = "Connected Tree Component";
  fs::path dir;
  Outcome plain;
};

TEST_F(CompressionCommand, ReadsAndWritesEachCompression) {
  for (const Compression compression : ALL) {
    const std::string suffix = compressionOfName("x.gz") == compression    ? "gz"
                               : compressionOfName("x.bz2") == compression ? "bz2"
                               : compressionOfName("x.xz") == compression  ? "xz"
                                                                           : "zst";
    const fs::path input = dir / ("graph.txt." + suffix);
    writeFile(input, compressed(compression, readFile(dir / "graph.txt")));
    const Outcome fromFile = runCommand({"run", ALGORITHM, input.string(), "-q"}, "/dev/null", dir);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, plain.out) << suffix;
    const Outcome fromStdin = runCommand({"run", ALGORITHM, "-", "-q"}, input.string(), dir);
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, plain.out) << suffix;

    // The output's format comes from the extension before the suffix.
    const fs::path output = dir / ("values.csv." + suffix);
    const Outcome written =
        runCommand({"run", ALGORITHM, (dir / "graph.txt").string(), "-q", "-o", output.string()},
                   "/dev/null", dir);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(compressionOfContent(readFile(output)), compression);
    const std::string values(InputBuffer::open(output.string()).bytes());
    EXPECT_NE(values.find(','), std::string::npos) << values;
    if (haveTool(compression)) {
      const auto [unpacked, ok] =
          shell(std::string(compressionName(compression)) + " -dc '" + output.string() + "'");
      EXPECT_TRUE(ok);
      EXPECT_EQ(unpacked, values);
    }
  }
}

TEST_F(CompressionCommand, BoundsStreamsByTheOption) {
  const Outcome zero =
      runCommand({"run", ALGORITHM, "/dev/zero", "-q", "--max-input-size", "1M"}, "/dev/null", dir);
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err, "yelmora: error: /dev/zero: more than 1048576 bytes (the input limit for "
                      "streams; raise it with --max-input-size)\n");
  const Outcome small = runCommand({"run", ALGORITHM, "-", "-q", "--max-input-size", "11"},
                                   (dir / "graph.txt").string(), dir);
  EXPECT_EQ(small.status, 1);
  EXPECT_NE(small.err.find("<stdin>: more than 11 bytes"), std::string::npos) << small.err;
  const Outcome enough = runCommand({"run", ALGORITHM, "-", "-q", "--max-input-size", "1k"},
                                    (dir / "graph.txt").string(), dir);
  EXPECT_EQ(enough.status, 0) << enough.err;
  EXPECT_EQ(enough.out, plain.out);
  for (const char* bad : {"0", "-5", "lots", "1Q"}) {
    const Outcome refused = runCommand({"run", ALGORITHM, "-", "--max-input-size", bad},
                                       (dir / "graph.txt").string(), dir);
    EXPECT_EQ(refused.status, 2) << bad << ": " << refused.err;
  }
}

TEST_F(CompressionCommand, CommitsNothingWhenTheCompressedOutputFails) {
  // The result is held until finish(), which then fails on the file size
  // limit: the old file stays as it was.
  writeFile(dir / "big.txt", edgeList(20000));
  const fs::path output = dir / "values.tsv.gz";
  writeFile(output, "old");
  const Outcome failed =
      runCommand({"run", ALGORITHM, (dir / "big.txt").string(), "-q", "-o", output.string()},
                 "/dev/null", dir, 1000);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(output.string()), std::string::npos) << failed.err;
  EXPECT_EQ(readFile(output), "old");
}

#endif // YELMORA_EXE

} // namespace
