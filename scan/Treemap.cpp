#include "scan/Treemap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

namespace {

// The worst aspect ratio of a row of areas along a side, given its sum and its largest and
// smallest area.
double Worst(double side, double sum, double largest, double smallest) {
  const double side2 = side * side, sum2 = sum * sum;
  return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

}  // namespace

std::vector<Rect> Squarify(std::span<const double> weights, const Rect& bounds) {
  std::vector<Rect> out(weights.size(),
                        Rect{bounds.x + bounds.width, bounds.y + bounds.height, 0, 0});
  std::vector<std::size_t> order;
  double total = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (weights[i] > 0 && std::isfinite(weights[i])) {
      order.push_back(i);
      total += weights[i];
    }
  }
  if (order.empty() || !(bounds.width > 0) || !(bounds.height > 0) || !std::isfinite(total))
    return out;
  // Largest first, so that each row's first area is its largest and its last its smallest.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
  const double scale = bounds.width * bounds.height / total;
  Rect free = bounds;
  for (std::size_t first = 0; first < order.size();) {
    const bool across = free.width < free.height;  // the row runs along the shorter side
    const double side = across ? free.width : free.height;
    const double largest = weights[order[first]] * scale;
    double sum = 0, worst = std::numeric_limits<double>::infinity();
    std::size_t end = first;
    for (; end < order.size(); ++end) {
      const double area = weights[order[end]] * scale;
      const double ratio = Worst(side, sum + area, largest, area);
      if (end > first && ratio > worst) break;
      worst = ratio;
      sum += area;
    }
    // The last row takes what is left, so that rounding leaves no gap at the far edge.
    const double thickness = end == order.size()
                                 ? (across ? free.height : free.width)
                                 : std::min(sum / side, across ? free.height : free.width);
    double at = across ? free.x : free.y;
    const double stop = at + side;
    for (std::size_t k = first; k < end; ++k) {
      const double length = k + 1 == end ? stop - at : weights[order[k]] * scale / thickness;
      Rect& r = out[order[k]];
      r = across ? Rect{at, free.y, length, thickness} : Rect{free.x, at, thickness, length};
      at += length;
    }
    if (across) {
      free.y += thickness;
      free.height -= thickness;
    } else {
      free.x += thickness;
      free.width -= thickness;
    }
    first = end;
  }
  return out;
}

}  // namespace pelmora
