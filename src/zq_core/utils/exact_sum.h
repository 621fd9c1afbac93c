#pragma once

// A running sum of doubles that rounds once, when it is read: the terms are kept as non-overlapping partials (the
// algorithm of Shewchuk, as Python's math.fsum has it), so the same terms give the same sum in whatever order they
// were added. A balance that many fills move, in an order the run's listing of its topics decides, reads the same
// figure however they came.
//
//     ExactSum balance(10'000.0);
//     balance.add(-1'000.0 / 3);
//     double value = balance.value();   // the sum of every term, correctly rounded

#include <vector>

namespace zq_core::utils {

class ExactSum {
public:
    explicit ExactSum(double first = 0.0) { add(first); }

    // Adds a term. A term that is not finite makes the sum that term (NaN for infinities of both signs).
    void add(double term);
    // The sum of every term added, rounded to the nearest double (ties to even).
    double value() const;

private:
    std::vector<double> partials_;  // non-overlapping, in increasing magnitude
    double special_ = 0.0;          // the sum of the terms that are not finite
};

}  // namespace zq_core::utils
