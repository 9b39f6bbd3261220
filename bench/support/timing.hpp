// What the benchmarks that time cases one by one print of them.
#pragma once

#include <vector>

namespace lumaro::bench {

// The median of the times, the mean of the middle two for an even count; 0
// for none.
double median(std::vector<double> times);

}  // namespace lumaro::bench
