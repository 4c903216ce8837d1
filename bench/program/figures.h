// The figures the program benchmarks print from their runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value below which `share` of `values` lie, linear between the two
// nearest ranks; 0 for none.
inline double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = share * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

inline double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }
