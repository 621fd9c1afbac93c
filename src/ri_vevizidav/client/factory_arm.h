#pragma once

// A market's entry in a factory's table (rest_client_factory.cpp, listener_factory.cpp): what builds its client,
// or the text the factory refuses the market with, before anything is sent or connected.

#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::client {

template <class Build>
using Arm = std::expected<Build, std::string>;

// The refusal of a market whose client of the kind is not built yet: "<Market> has no <kind> yet".
inline std::unexpected<std::string> not_yet(zq_core::domain::Exchange exchange, std::string_view kind) {
    return std::unexpected(platform::text::debug(exchange) + " has no " + std::string(kind) + " yet");
}

}  // namespace ri_vevizidav::client
