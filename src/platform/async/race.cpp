/*
 * Writes a permutation of branch indices into the caller's array, which race() then follows when
 * spawning.
 */
#include "platform/async/race.h"

#include <algorithm>
#include <numeric>

namespace platform::async::detail {

void race_order(RaceStart start, std::size_t* order, std::size_t n) {
    std::iota(order, order + n, std::size_t{0});
    if (start == RaceStart::Random) {
        // Per-thread engine, seeded once on first use: concurrent races share no state and need no
        // lock.
        thread_local std::minstd_rand engine{std::random_device{}()};
        std::shuffle(order, order + n, engine);
    }
}

}  // namespace platform::async::detail
