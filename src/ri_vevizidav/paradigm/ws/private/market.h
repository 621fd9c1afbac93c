#pragma once

// What names Paradigm's private stream: its market value and API type (address and default client id) and the log
// target of its subscriptions. The stream carries no positions: the listener's stream ends at once.

#include <string_view>

#include "ri_vevizidav/paradigm/endpoints.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::paradigm::ws::private_ {

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    ApiType api_type;
    std::string_view message_builder_target;
};

extern const PrivateMarket future_spread_private;

}  // namespace ri_vevizidav::paradigm::ws::private_
