// The squarified treemap layout: rectangles whose areas share out a bounding rectangle in
// proportion to weights, each as near a square as the row it lies in allows. Pure arithmetic; the
// census's HTML page draws it.
#pragma once

#include <span>
#include <vector>

namespace pelmora {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// One rectangle per weight, in the weights' order, tiling bounds without overlap: each one's area
// is its weight's share of the sum of the positive weights. A weight that is zero, negative or not
// a number gets an empty rectangle at bounds' far corner; so does every weight when none is
// positive or bounds is empty.
std::vector<Rect> Squarify(std::span<const double> weights, const Rect& bounds);

}  // namespace pelmora
