// LabelList: texts kept end to end, read back by index, in order.
#include <yelmora/io/LabelList.h>

#include <yelmora/Graph.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ymr::io::LabelList;

TEST(LabelList, HoldsCopiesOfItsTextsInOrder) {
  std::vector<std::string> texts = {"a", "", "longer label", "", "\t\n", std::string(1000, 'x')};
  std::vector<std::string_view> views(texts.begin(), texts.end());
  LabelList list = views;
  for (std::string& text : texts)
    text.assign(text.size(), '?'); // the list keeps its own copy
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], "a");
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[2], "longer label");
  EXPECT_EQ(list[3], "");
  EXPECT_EQ(list[4], "\t\n");
  EXPECT_EQ(list[5], std::string(1000, 'x'));
  EXPECT_EQ(list.back(), std::string(1000, 'x'));
  EXPECT_EQ(std::vector<std::string_view>(list.begin(), list.end()).size(), 6u);
  EXPECT_TRUE(LabelList().empty());
  EXPECT_TRUE((LabelList{"a", "", "b"} == LabelList{"a", "", "b"}));
  EXPECT_FALSE((LabelList{"a", "", "b"} == LabelList{"a", "b", ""}));
}

// Against a vector of strings, labels of random lengths appended one by one
// and read back after every few.
TEST(LabelList, MatchesAVectorOfStrings) {
  std::mt19937 random(11);
  LabelList list;
  std::vector<std::string> reference;
  for (int i = 0; i < 5000; ++i) {
    std::string text(random() % 12, 'a');
    for (char& c : text)
      c = static_cast<char>('a' + random() % 26);
    list.push_back(text);
    reference.push_back(text);
    if (random() % 64 == 0) {
      ASSERT_EQ(list.size(), reference.size());
      const std::size_t at = random() % reference.size();
      ASSERT_EQ(list[at], reference[at]) << at;
    }
  }
  ASSERT_EQ(list.size(), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(list[i], reference[i]) << i;
}

// Filled in place, as a reader fills it from several threads: each label's
// text at its offset, then its end; then grown on as usual.
TEST(LabelList, FilledInPlaceReadsAsPushedBack) {
  std::mt19937 random(5);
  std::vector<std::string> reference;
  std::size_t bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 9, 'a');
    for (char& c : text)
      c = static_cast<char>('0' + random() % 10);
    bytes += text.size();
    reference.push_back(text);
  }
  LabelList list{"dropped", "too"};
  list.resizeUnwritten(reference.size(), bytes);
  ASSERT_EQ(list.size(), reference.size());
  // Back to front, so that no label relies on its predecessor's being written.
  std::uint64_t end = bytes;
  for (std::size_t i = reference.size(); i-- > 0;) {
    end -= reference[i].size();
    std::copy(reference[i].begin(), reference[i].end(), list.textAt(end));
    list.setEnd(i, end + reference[i].size());
  }
  ASSERT_EQ(end, 0u);
  list.push_back("after");
  reference.push_back("after");
  ASSERT_EQ(list.size(), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(list[i], reference[i]) << i;
  list.resizeUnwritten(0, 0);
  EXPECT_TRUE(list.empty());
}

// Numbers held as numbers spell as their decimal texts, over any thread
// count; nothing reads or adds a label before.
TEST(LabelList, NumbersSpellAsTheirDecimalTexts) {
  std::mt19937 random(9);
  for (const unsigned threads : {1u, 7u}) {
    ymr::setBulkThreads(threads);
    const std::size_t count = 300000 + random() % 1000; // enough to be cut into parts
    LabelList list;
    list.resizeNumbers(count);
    std::vector<std::uint32_t> values(count);
    for (std::size_t i = 0; i < count; ++i) {
      values[i] = i % 5 == 0 ? UINT32_MAX - static_cast<std::uint32_t>(i) : random() % 100000;
      list.setNumber(i, values[i]);
    }
    EXPECT_TRUE(list.holdsNumbers());
    EXPECT_EQ(list.size(), count);
    EXPECT_THROW(list[0], std::logic_error);
    EXPECT_THROW(list.push_back("x"), std::logic_error);
    list.spell();
    EXPECT_FALSE(list.holdsNumbers());
    ASSERT_EQ(list.size(), count);
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(list[i], std::to_string(values[i])) << i;
    list.spell(); // texts stay as they are
    EXPECT_EQ(list.back(), std::to_string(values.back()));
  }
  ymr::setBulkThreads(0);
}

} // namespace
