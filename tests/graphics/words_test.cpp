// Narrating the display: what is said again as the words of the pictures
// change, and that a backend given nothing to describe with says nothing.
#include "platform/graphics/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumwise::platform::graphics {
namespace {

// Two problems in a row may read alike; the count on the score line tells
// them apart, so the second is still said.
TEST(Changes, ANewProblemThatReadsLikeTheLastIsSaid) {
  Words before;
  before.of(Voice::screen) = "3 plus 4 equals blank";
  before.problems = 1;
  Words after = before;
  EXPECT_TRUE(changes(before, after).empty());
  after.problems = 2;
  EXPECT_EQ(changes(before, after), (std::vector<Said>{{Voice::screen, "3 plus 4 equals blank"}}));
}

TEST(Narrator, WithNothingToDescribeWithSaysNothing) {
  Narrator narrator;
  Cells cells{};
  EXPECT_TRUE(narrator.present(cells).empty());
  cells[0] = {'A', 0x1E};
  narrator.beeped();
  EXPECT_TRUE(narrator.present(cells).empty());
}

}  // namespace
}  // namespace sumwise::platform::graphics
