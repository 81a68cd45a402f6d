// The result file: replaced whole on commit, untouched otherwise, no
// temporary file left behind, devices written in place.
#include <yelmora/io/AtomicOutputFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

} // namespace
