// The diagnostic streams can be redirected and restored.
#include <yelmora/Streams.h>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

TEST(StreamsTest, RedirectsAndRestores) {
  EXPECT_EQ(&ymr::error(), &std::cerr);
  EXPECT_EQ(&ymr::warning(), &std::cerr);
  std::ostringstream err, warn;
  ymr::setErrorOutput(err);
  ymr::setWarningOutput(warn);
  // Different letters, so a mix-up of the two streams would show.
  ymr::error() << "e";
  ymr::warning() << "w";
  // Restored before the test ends because err and warn are locals, and later diagnostics would
  // otherwise go to destroyed streams.
  ymr::setErrorOutput(std::cerr);
  ymr::setWarningOutput(std::cerr);
  EXPECT_EQ(err.str(), "e");
  EXPECT_EQ(warn.str(), "w");
  EXPECT_EQ(&ymr::error(), &std::cerr);
}
