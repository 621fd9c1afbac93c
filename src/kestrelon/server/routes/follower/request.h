#pragma once

// The body of a follower creation: the caller's exchange secret, the copy trade joined and the follower's own
// settings. Read only, with the API's lenient readers and failure texts (lenient_json.h).

#include <cstdint>
#include <string>

#include "kestrelon/server/lenient_json.h"
#include "kestrelon/server/models.h"

namespace kestrelon::server {

// A follower's settings.
struct Params {
    Exchange exchange = Exchange::BybitLinear;
    CurrencyPair symbol;
    double initial_capital = 0;
    // The fall of the follower's equity below its peak, as a fraction of the peak (0.2: 20 %), that stops it.
    double copy_stop_loss = 0;
    bool inverse = false;  // the leader's orders are placed the other way round
    std::uint64_t active_order_interval = 0;
};

struct CreateFollowerRequest {
    std::string secret_id;
    std::string copy_trade_id;
    Params parameters;
};

lenient::Read<Params> read_params(platform::json::ValueRef value);
lenient::Read<CreateFollowerRequest> read_create_follower_request(platform::json::ValueRef value);

}  // namespace kestrelon::server
