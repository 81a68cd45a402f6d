// DataSet: typed storage, exact-type reads and deep copies.
#include <yelmora/DataSet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ymr;

namespace {

// The pair gives the tests two pointer types where Derived* converts implicitly to Base*, so a
// get() that followed the conversion instead of the exact type would show up.
struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

TEST(DataSetTest, GetAnswersOnlyForTheExactType) {
  DataSet ds;
  Derived object;
  ds.set("result", &object);
  ds.set<int>("count", 3);
  ds.set<std::string>("name", "core");
  Derived* d = nullptr;
  Base* b = nullptr;
  long asLong = 7;
  EXPECT_TRUE(ds.get("result", d));
  EXPECT_EQ(d, &object);
  EXPECT_FALSE(ds.get("result", b)) << "a pointer is found under its own type only";
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(ds.get("count", asLong));
  EXPECT_EQ(asLong, 7) << "a failed get leaves the target";
  EXPECT_FALSE(ds.get("missing", asLong));
  EXPECT_TRUE(ds.exists("name"));
  EXPECT_EQ(*ds.typeOf("count"), typeid(int));
  EXPECT_EQ(ds.typeOf("missing"), nullptr);

  ds.set<double>("count", 2.5); // replacing changes the type, keeps the place
  int asInt = 0;
  double asDouble = 0;
  EXPECT_FALSE(ds.get("count", asInt));
  EXPECT_TRUE(ds.get("count", asDouble));
  EXPECT_EQ(ds.getKeys(), (std::vector<std::string>{"result", "count", "name"}));
  ds.remove("result");
  // Removing a key that is already gone must do nothing: the size of 2 below counts "count" and
  // "name".
  ds.remove("result");
  EXPECT_FALSE(ds.exists("result"));
  EXPECT_EQ(ds.size(), 2u);
}

TEST(DataSetTest, CopiesAreDeep) {
  DataSet original;
  original.set<std::vector<int>>("list", {1, 2});
  DataSet copy(original);
  // Writing {9} into the copy must not reach the original, which still has to read {1, 2}.
  copy.set<std::vector<int>>("list", {9});
  std::vector<int> v;
  ASSERT_TRUE(original.get("list", v));
  EXPECT_EQ(v, (std::vector<int>{1, 2}));
  DataSet assigned;
  assigned.set<int>("other", 1);
  // Assignment replaces the whole content, so "other" disappears. Removing "list" from the
  // original afterwards shows that the assigned set holds its own vector.
  assigned = original;
  EXPECT_FALSE(assigned.exists("other"));
  original.remove("list");
  ASSERT_TRUE(assigned.get("list", v));
  EXPECT_EQ(v, (std::vector<int>{1, 2}));
  DataSet& alias = assigned;
  // This is a self-assignment through a reference; an operator that cleared its entries before
  // copying them would lose "list" here.
  assigned = alias;
  EXPECT_TRUE(assigned.exists("list"));
}

} // namespace
