// Plug-in names as people type them: the order of the ways a query is
// matched, what is ambiguous, and the initials of names.
#include <yelmora/PluginNames.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ymr::matchPluginName;
using ymr::NameMatchKind;

const std::vector<std::string> NAMES = {"Connected Component",
                                        "Connected Tree Component",
                                        "Degree",
                                        "DEGREE",
                                        "PageRank",
                                        "Page Rank Variant",
                                        "Cluster",
                                        "ctc",
                                        "k-core",
                                        "Eccentricity"};

struct Case {
  const char* query;
  NameMatchKind kind;
  std::string name;                    // when found
  std::vector<std::string> candidates; // when ambiguous
};

class Matching : public ::testing::TestWithParam<Case> {};

TEST_P(Matching, FindsTheNameOrSaysWhyNot) {
  const Case& c = GetParam();
  const ymr::PluginNameMatch match = matchPluginName(c.query, NAMES);
  EXPECT_EQ(match.kind, c.kind) << c.query;
  EXPECT_EQ(match.name, c.name) << c.query;
  EXPECT_EQ(match.candidates, c.candidates) << c.query;
  EXPECT_EQ(match.found(), !c.name.empty()) << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Matching,
    ::testing::Values(
        // An exact name wins over everything, even over another name that
        // differs only in case, and over initials that another name has.
        Case{"Connected Tree Component", NameMatchKind::EXACT, "Connected Tree Component", {}},
        Case{"Degree", NameMatchKind::EXACT, "Degree", {}},
        Case{"DEGREE", NameMatchKind::EXACT, "DEGREE", {}},
        Case{"ctc", NameMatchKind::EXACT, "ctc", {}},
        // Case alone.
        Case{"connected tree component",
             NameMatchKind::IGNORING_CASE,
             "Connected Tree Component",
             {}},
        Case{"degree", NameMatchKind::AMBIGUOUS, "", {"Degree", "DEGREE"}},
        Case{"K-CORE", NameMatchKind::IGNORING_CASE, "k-core", {}},
        // A unique prefix, in any case; a shared one lists every name.
        Case{"connected t", NameMatchKind::PREFIX, "Connected Tree Component", {}},
        Case{"ECC", NameMatchKind::PREFIX, "Eccentricity", {}},
        Case{"Connected",
             NameMatchKind::AMBIGUOUS,
             "",
             {"Connected Component", "Connected Tree Component"}},
        Case{"c",
             NameMatchKind::AMBIGUOUS,
             "",
             {"Connected Component", "Connected Tree Component", "Cluster", "ctc"}},
        // A prefix is tried before initials: "cl" starts "Cluster".
        Case{"cl", NameMatchKind::PREFIX, "Cluster", {}},
        // Initials, from words and from an upper-case letter after a lower-case one.
        Case{"cc", NameMatchKind::INITIALS, "Connected Component", {}},
        Case{"CC", NameMatchKind::INITIALS, "Connected Component", {}},
        Case{"kc", NameMatchKind::INITIALS, "k-core", {}},
        Case{"prv", NameMatchKind::INITIALS, "Page Rank Variant", {}},
        Case{"pr", NameMatchKind::INITIALS, "PageRank", {}},
        // Nothing fits: no name, no candidates.
        Case{"betweenness", NameMatchKind::NONE, "", {}}, Case{"", NameMatchKind::NONE, "", {}},
        Case{"Connected Tree Component ", NameMatchKind::NONE, "", {}}));

TEST(PluginNames, InitialsOfNames) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"Connected Tree Component", "ctc"},
      {"Connected Component", "cc"},
      {"PageRank", "pr"},
      {"k-core", "kc"},
      {"  spaced   out  ", "so"},
      {"HITS", "h"},
      {"Two_words 2nd", "tw2"},
      {"", ""},
  };
  for (const auto& [name, initials] : table)
    EXPECT_EQ(ymr::nameInitials(name), initials) << name;
}

TEST(PluginNames, AnEmptyListMatchesNothing) {
  EXPECT_EQ(matchPluginName("ctc", {}).kind, NameMatchKind::NONE);
}

} // namespace
