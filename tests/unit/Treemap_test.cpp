// The treemap layout: every rectangle's area is its weight's share, the rectangles tile the
// bounds without overlap, and the squarifying keeps them near square.
#include "scan/Treemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pelmora {
namespace {

// The shared width is the smaller right edge minus the larger left edge, and the height likewise.
// Both must be positive, since two negative gaps would multiply to a positive area. Rectangles
// that only touch give 0: x 0 to 50 beside x 50 to 100 makes w = 50 - 50.
double Overlap(const Rect& a, const Rect& b) {
  const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

TEST(Treemap, AreasAreProportionalTheRectanglesTileTheBoundsAndNoneOverlap) {
  const struct {
    std::string what;
    std::vector<double> weights;
    Rect bounds;
  } cases[] = {
      {"one", {5}, {0, 0, 800, 450}},
      {"two equal", {1, 1}, {0, 0, 100, 100}},
      {"falling", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 600, 400}},
      {"rising and mixed", {1, 9, 2, 8, 3, 7, 4, 6, 5}, {10, 20, 300, 700}},
      {"one huge, many tiny", {1e12, 1, 1, 2, 3, 1, 1, 5}, {0, 0, 1000, 1000}},
      {"with zeros", {0, 4, 0, 2, 1, 0}, {0, 0, 320, 200}},
      {"many", std::vector<double>(500, 3.0), {0, 0, 1200, 800}},
      {"bytes of real sizes", {2003134, 3051, 16, 7, 9, 123456789, 42}, {0, 0, 960, 540}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rect> rects = Squarify(c.weights, c.bounds);
    // The loop pairs rects[i] with weights[i], so a wrong count has to end the test before any
    // indexing.
    ASSERT_EQ(rects.size(), c.weights.size());
    double total = 0;
    for (const double w : c.weights) total += w;
    const double area = c.bounds.width * c.bounds.height;
    double covered = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const Rect& r = rects[i];
      EXPECT_GE(r.width, 0);
      EXPECT_GE(r.height, 0);
      // In "falling" the weights sum to 24 and the area is 240000, so a weight of 6 wants 60000.
      // The tolerance grows with the area, here 0.00024.
      const double want = c.weights[i] / total * area;
      EXPECT_NEAR(r.width * r.height, want, 1e-9 * area) << "rectangle " << i;
      // A zero weight is held to an area near 0 but not to a position within the bounds.
      if (c.weights[i] > 0) {
        EXPECT_GE(r.x, c.bounds.x - 1e-9);
        EXPECT_GE(r.y, c.bounds.y - 1e-9);
        EXPECT_LE(r.x + r.width, c.bounds.x + c.bounds.width + 1e-9);
        EXPECT_LE(r.y + r.height, c.bounds.y + c.bounds.height + 1e-9);
      }
      covered += r.width * r.height;
      // Stopping at i compares each pair once and never a rectangle with itself.
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_LE(Overlap(r, rects[j]), 1e-9 * area) << "rectangles " << j << " and " << i;
    }
    // With no overlaps and nothing outside the bounds, a sum equal to the whole area means that no
    // gap is left.
    EXPECT_NEAR(covered, area, 1e-9 * area);
  }
}

TEST(Treemap, EqualWeightsInASquareMakeSquares) {
  const std::vector<double> weights(16, 1.0);
  // Each weight gets 160000 / 16 = 10000, which is a 100 by 100 square in a grid of four by four.
  for (const Rect& r : Squarify(weights, {0, 0, 400, 400})) {
    EXPECT_NEAR(r.width, 100, 1e-9);
    EXPECT_NEAR(r.height, 100, 1e-9);
  }
}

TEST(Treemap, SquarifyingKeepsTheRectanglesNearSquare) {
  // Falling weights on a wide strip: slicing would give slivers of ratio 60 and more.
  std::vector<double> weights;
  for (int i = 40; i > 0; --i) weights.push_back(i);
  for (const Rect& r : Squarify(weights, {0, 0, 1600, 900})) {
    // Taking the larger quotient treats tall and wide alike: 200 by 50 and 50 by 200 both give 4.
    // The weights are all positive, so neither side should be 0.
    const double ratio = std::max(r.width / r.height, r.height / r.width);
    EXPECT_LT(ratio, 4.0);
  }
}

TEST(Treemap, NothingToShareOutGivesEmptyRectangles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::string what;
    std::vector<double> weights;
    Rect bounds;
  } cases[] = {
      {"no weights", {}, {0, 0, 10, 10}},
      {"all zero", {0, 0, 0}, {0, 0, 10, 10}},
      {"negative and not a number", {-1, nan}, {0, 0, 10, 10}},
      {"empty bounds", {1, 2}, {0, 0, 0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Rect> rects = Squarify(c.weights, c.bounds);
    ASSERT_EQ(rects.size(), c.weights.size());
    // One side may be nonzero as long as the area is 0. A NaN side fails here too, because NaN
    // equals nothing.
    for (const Rect& r : rects) EXPECT_EQ(r.width * r.height, 0);
  }
  // Beside a positive weight, a NaN takes nothing and the rest is still shared out in full.
  const std::vector<double> mixed{nan, 3, -2, 1};
  const std::vector<Rect> rects = Squarify(mixed, {0, 0, 40, 10});
  EXPECT_EQ(rects[0].width * rects[0].height, 0);
  // Only 3 and 1 count, so the shares of the 400 area are 3/4 and 1/4. Adding -2 to the total
  // would make it 2 and this area 600.
  EXPECT_NEAR(rects[1].width * rects[1].height, 300, 1e-9);
  EXPECT_NEAR(rects[3].width * rects[3].height, 100, 1e-9);
}

}  // namespace
}  // namespace pelmora
