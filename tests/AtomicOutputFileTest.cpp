// The result file: replaced whole on commit, untouched otherwise, no
// temporary file left behind, devices written in place.
#include <yelmora/io/AtomicOutputFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ymr::io::AtomicOutputFile;
using ymr::io::OutputError;

class AtomicOutputFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yelmora-out-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
  }

  fs::path dir;
};

TEST_F(AtomicOutputFileTest, CommitReplacesTheFileKeepingItsMode) {
  const fs::path target = dir / "out.tsv";
  write(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    AtomicOutputFile out(target.string());
    EXPECT_EQ(fs::path(out.temporaryPath()).parent_path(), dir);
    out.write("new ");
    EXPECT_EQ(read(target), "old"); // nothing visible before the commit
    out.write("content");
    out.commit();
  }
  EXPECT_EQ(read(target), "new content");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicOutputFileTest, NoCommitLeavesTheOldFileAndNoTemporary) {
  const fs::path target = dir / "out.tsv";
  write(target, "old");
  {
    AtomicOutputFile out(target.string());
    out.write("half a result");
    EXPECT_EQ(entries(), 2u);
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(entries(), 1u);

  // A new file gets the usual mode for new files.
  const mode_t mask = ::umask(022);
  {
    AtomicOutputFile out((dir / "fresh").string());
    out.commit();
  }
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::stat((dir / "fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicOutputFileTest, RefusesTargetsItCannotWrite) {
  fs::create_directory(dir / "sub");
  EXPECT_THROW(AtomicOutputFile((dir / "sub").string()), OutputError);
  EXPECT_THROW(AtomicOutputFile((dir / "missing" / "out").string()), OutputError);
  try {
    AtomicOutputFile out((dir / "missing" / "out").string());
  } catch (const OutputError& error) {
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
  }
}

TEST_F(AtomicOutputFileTest, DevicesAreWrittenInPlace) {
  {
    AtomicOutputFile out("/dev/null");
    EXPECT_EQ(out.temporaryPath(), "");
    out.write("discarded");
    out.commit();
  }
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)); // still the device, not a file renamed over it

  AtomicOutputFile full("/dev/full");
  EXPECT_THROW(full.write("x"), OutputError);
}

TEST_F(AtomicOutputFileTest, SymbolicLinksAreFollowedAndKept) {
  // A chain of two links, one relative, ends at a regular file: that file is
  // replaced with its mode, and both links stay links.
  const fs::path real = dir / "real.tsv";
  write(real, "old");
  ::chmod(real.c_str(), 0604);
  fs::create_directory(dir / "links");
  fs::create_symlink("../real.tsv", dir / "links" / "first");
  fs::create_symlink(dir / "links" / "first", dir / "second");
  {
    AtomicOutputFile out((dir / "second").string());
    EXPECT_TRUE(fs::equivalent(fs::path(out.temporaryPath()).parent_path(), dir));
    out.write("new");
    out.commit();
  }
  EXPECT_EQ(read(real), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "second"));
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "first"));
  struct stat info;
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);

  // A dangling link gets its target made.
  fs::create_symlink("made.tsv", dir / "dangling");
  {
    AtomicOutputFile out((dir / "dangling").string());
    out.write("made");
    out.commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(read(dir / "made.tsv"), "made");

  // A loop is an error, not a hang.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_THROW(AtomicOutputFile((dir / "loop-a").string()), OutputError);
}

TEST_F(AtomicOutputFileTest, LinksTheKernelWouldNotFollowAreRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to own a link as another user";
  // A sticky world-writable folder owned by root, a link in it owned by
  // another user: following it could write wherever that user points it.
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path victim = dir / "victim";
  write(victim, "keep");
  fs::create_symlink(victim, shared / "link");
  ASSERT_EQ(::lchown((shared / "link").c_str(), 65534, 65534), 0);
  try {
    AtomicOutputFile out((shared / "link").string());
    ADD_FAILURE() << "wrote through another user's link";
  } catch (const OutputError& error) {
    EXPECT_NE(std::string(error.what()).find("symbolic link"), std::string::npos) << error.what();
  }
  EXPECT_EQ(read(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(shared / "link"));

  // The caller's own link there is followed.
  fs::remove(shared / "link");
  fs::create_symlink(victim, shared / "link");
  AtomicOutputFile out((shared / "link").string());
  out.write("mine");
  out.commit();
  EXPECT_EQ(read(victim), "mine");
}

TEST_F(AtomicOutputFileTest, DescriptorNamesAndPipesAreWrittenInPlace) {
  // A link to /proc/self/fd/N of a pipe, and a named pipe: both written in
  // place, the link kept, nothing renamed over anything.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const fs::path link = dir / "to-descriptor";
  fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), link);
  {
    AtomicOutputFile out(link.string());
    EXPECT_EQ(out.temporaryPath(), "");
    out.write("through the pipe");
    out.commit();
  }
  char text[32] = {};
  ASSERT_EQ(::read(ends[0], text, sizeof text - 1), 16);
  EXPECT_STREQ(text, "through the pipe");
  EXPECT_TRUE(fs::is_symlink(link));
  ::close(ends[0]);
  ::close(ends[1]);

  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    AtomicOutputFile out(fifo.string());
    EXPECT_EQ(out.temporaryPath(), "");
    out.write("fifo");
    out.commit();
  }
  ASSERT_EQ(::read(reader, text, sizeof text - 1), 4);
  ::close(reader);
  EXPECT_TRUE(fs::status(fifo).type() == fs::file_type::fifo);
}

TEST_F(AtomicOutputFileTest, NamesUpToNameMaxCanBeWritten) {
  for (const std::size_t length :
       {std::size_t{1}, std::size_t{247}, std::size_t{248}, std::size_t{255}}) {
    const fs::path target = dir / std::string(length, 'n');
    AtomicOutputFile out(target.string());
    EXPECT_LE(fs::path(out.temporaryPath()).filename().string().size(), std::size_t{NAME_MAX});
    out.write("x");
    out.commit();
    EXPECT_EQ(read(target), "x") << length;
    fs::remove(target);
  }
  EXPECT_EQ(entries(), 0u);
}

} // namespace
