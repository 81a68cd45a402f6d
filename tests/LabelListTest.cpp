// LabelList: texts kept end to end, read back by index, in order.
#include <yelmora/io/LabelList.h>

#include <gtest/gtest.h>

#include <random>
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

} // namespace
