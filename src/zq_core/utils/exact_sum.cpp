/*
 * Keeps a running sum as a list of partials whose exact total is the sum of the finite terms
 * added. Adding carries each rounding error into the list, and reading adds from the largest
 * partial down, stopping at the first inexact step.
 */
#include "zq_core/utils/exact_sum.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace zq_core::utils {

void ExactSum::add(double term) {
    if (!std::isfinite(term)) {
        special_ += term;
        return;
    }
    double x = term;
    std::size_t kept = 0;
    for (double y : partials_) {
        // The error formula below is exact when x has the larger magnitude, hence the swap.
        if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
        const double high = x + y;
        const double low = y - (high - x);
        if (low != 0.0) partials_[kept++] = low;
        x = high;
    }
    partials_.resize(kept);
    partials_.push_back(x);
}

double ExactSum::value() const {
    if (special_ != 0.0 || std::isnan(special_)) return special_;
    std::size_t n = partials_.size();
    if (n == 0) return 0.0;
    double high = partials_[--n];
    double low = 0.0;
    while (n > 0) {
        const double x = high;
        const double y = partials_[--n];
        high = x + y;
        low = y - (high - x);
        if (low != 0.0) break;
    }
    // The partials below may tip a sum that lies half-way between two doubles: round it the way they lean.
    if (n > 0 && ((low < 0.0 && partials_[n - 1] < 0.0) || (low > 0.0 && partials_[n - 1] > 0.0))) {
        const double y = low * 2.0;
        const double x = high + y;
        // Equality means low was exactly half a rounding step, so high moves to its other
        // neighbour.
        if (y == x - high) high = x;
    }
    return high;
}

}  // namespace zq_core::utils
