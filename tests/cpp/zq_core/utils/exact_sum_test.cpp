#include "zq_core/utils/exact_sum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace zq_core::utils {
namespace exact_sum_test {
namespace {

double sum_of(const std::vector<double>& terms) {
    ExactSum sum;
    for (const double term : terms) sum.add(term);
    return sum.value();
}

// The sum rounds once, as Python's math.fsum does, where adding one term after the other rounds at every step.
TEST(ExactSum, IsTheSumOfItsTermsRoundedOnce) {
    struct Case {
        std::vector<double> terms;
        double sum;  // math.fsum(terms)
    };
    const Case cases[] = {
        {{}, 0.0},
        {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 1.0},  // one after the other: 0.9999999999999999
        {{1e16, 1.0, -1e16}, 1.0},                                  // 0.0
        {{1.0, 1e-16, 1e-16}, 1.0000000000000002},                  // half-way, tipped by what lies below: 1.0
        {{-2.5, 2.5}, 0.0},
    };
    for (const auto& [terms, sum] : cases) EXPECT_EQ(sum_of(terms), sum);
    ExactSum started(1000.0);
    started.add(-0.5);
    EXPECT_EQ(started.value(), 999.5);
}

// A balance's amounts in every order give one figure: here three orders of adding them one after the other give
// 871.0999999999999, 871.1 and 871.1000000000001.
TEST(ExactSum, TheSameTermsInAnyOrderGiveTheSameSum) {
    std::vector<double> terms = {870.0, -0.1 * 100.1, -0.3 * 1000.3, 0.1 * 100.1 + (101.2 * 0.1 - 100.1 * 0.1),
                                 0.3 * 1000.3 + (1003.6 * 0.3 - 1000.3 * 0.3)};
    std::sort(terms.begin(), terms.end());
    do {
        EXPECT_EQ(sum_of(terms), 871.1);
    } while (std::next_permutation(terms.begin(), terms.end()));
}

TEST(ExactSum, ATermThatIsNotFiniteIsTheSum) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(sum_of({1.0, inf, 2.0}), inf);
    EXPECT_EQ(sum_of({-inf, 1.0}), -inf);
    EXPECT_TRUE(std::isnan(sum_of({inf, -inf})));
    EXPECT_TRUE(std::isnan(sum_of({1.0, std::nan("")})));
}

}  // namespace
}  // namespace exact_sum_test
}  // namespace zq_core::utils
