#pragma once

// What a market client is built with beside the account, for every exchange: the limits of its REST client, and a
// host that replaces the environment's (mirrors and tests; normally absent, with redirection done by
// KESTRELON_ENDPOINT_OVERRIDES). The factory and the tests set it; each exchange names it `ClientSettings`.

#include <optional>
#include <string>

#include "zq_core/client/rest/exchange_client_settings.h"

namespace zq_core::client::rest {

struct MarketClientSettings {
    ExchangeClientSettings rest;
    std::optional<std::string> rest_host;
};

}  // namespace zq_core::client::rest
