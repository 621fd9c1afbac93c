#pragma once

// The checks every strategy request passes before the strategy sees it: an order's quantity and prices must
// be finite numbers above zero. A refused request is answered with the error text of its own answer variant,
// so its requester raises it behind the operation's usual prefix; nothing reaches the trader.

#include <optional>

#include "kestrelon/runtime/strategy_request.h"

namespace kestrelon::runtime {

// The answer refusing `request`, or none when the request may be served.
std::optional<StrategyResponse> refuse_invalid_request(const StrategyRequest& request);

}  // namespace kestrelon::runtime
