// Input quoted in messages: nothing that could drive a terminal gets through,
// and long text is cut.
#include <yelmora/io/MessageText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using ymr::io::MESSAGE_QUOTE_LIMIT;
using ymr::io::quotedText;
using ymr::io::shownText;

TEST(MessageText, EscapesWhatATerminalWouldActOn) {
  const struct {
    std::string input;
    const char* shown;
  } cases[] = {
      {"plain label", "plain label"},
      // Set the title, clear the screen: ESC and BEL escaped, the rest printable.
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"tab\tline\nreturn\r", "tab\\x09line\\x0areturn\\x0d"},
      {"del\x7f", "del\\x7f"},
      // C1 controls (U+009B is a CSI on some terminals) and bytes that are not UTF-8.
      {"csi\xc2\x9b", "csi\\xc2\\x9b"},
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"cut\xe6\x97", "cut\\xe6\\x97"},
      // A backslash is doubled so that an escape cannot be forged.
      {"a\\x1b", "a\\\\x1b"},
      // Printable UTF-8 stays as it is.
      {"\xc5\x81\xc3\xb3\xc4\x91\xc5\xba \xe6\x97\xa5\xe6\x9c\xac",
       "\xc5\x81\xc3\xb3\xc4\x91\xc5\xba \xe6\x97\xa5\xe6\x9c\xac"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shownText(c.input), c.shown) << c.shown;
  EXPECT_EQ(quotedText("a\x1b"), "\"a\\x1b\"");
}

TEST(MessageText, CutsLongTextByCharacters) {
  EXPECT_EQ(shownText(std::string(MESSAGE_QUOTE_LIMIT, 'x')),
            std::string(MESSAGE_QUOTE_LIMIT, 'x'));
  EXPECT_EQ(shownText(std::string(100000, 'x')), std::string(MESSAGE_QUOTE_LIMIT, 'x') + "...");
  // Characters, not bytes: a cut never splits a UTF-8 sequence.
  std::string wide;
  for (std::size_t i = 0; i < MESSAGE_QUOTE_LIMIT + 5; ++i)
    wide += "\xe6\x97\xa5";
  std::string expected;
  for (std::size_t i = 0; i < MESSAGE_QUOTE_LIMIT; ++i)
    expected += "\xe6\x97\xa5";
  EXPECT_EQ(shownText(wide), expected + "...");
}

} // namespace

namespace {

TEST(MessageText, WholeLinesKeepTheirLengthAndWhatWasShownAlready) {
  using ymr::io::safeLine;
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"file\x1b[31m.txt: line\nbreak", "file\\x1b[31m.txt: line\\x0abreak"},
      {"\xc2\x9b"
       "C1 and \xff bad bytes",
       "\\xc2\\x9bC1 and \\xff bad bytes"},
      {"S\xC3\xA3o Paulo \\x7f stays", "S\xC3\xA3o Paulo \\x7f stays"},
      {std::string(200, 'a'), std::string(200, 'a')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(safeLine(c.text), c.shown);
}

} // namespace
