#pragma once

// A follower's settings, as its creation takes them and the hub keeps them beside its follower.

#include <cstdint>

#include "kestrelon/server/models.h"

namespace kestrelon::server {

struct Params {
    Exchange exchange = Exchange::BybitLinear;
    CurrencyPair symbol;
    double initial_capital = 0;
    // The fall of the follower's equity below its peak, as a fraction of the peak (0.2: 20 %), that stops it.
    double copy_stop_loss = 0;
    bool inverse = false;  // the leader's orders are placed the other way round
    std::uint64_t active_order_interval = 0;
};

}  // namespace kestrelon::server
