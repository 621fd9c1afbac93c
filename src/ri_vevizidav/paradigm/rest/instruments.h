#pragma once

// Paradigm's strategy list, loaded whole (every page, rest/operations.h) when a client is built and kept in the
// shared cache under "<REST host>_strategies", so that one environment fetches it once
// (zq_core/client/rest/instrument_cache.h). The list is logged at INFO once per construction.

#include <cstdint>
#include <optional>
#include <string>

#include "ri_vevizidav/paradigm/models/strategies.h"
#include "ri_vevizidav/paradigm/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"

namespace ri_vevizidav::paradigm {

// Every page of "/v1/fs/strategies".
Task<models::Strategies> get_strategies(const Connection& connection);

// What a market client is built from: its connection, its id and its strategy list.
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::Strategies>;

// The connection (open_connection) and the strategy list, from the cache or from Paradigm.
Task<OpenedMarket> open_market(const Market& market, std::string api_key, std::string api_secret,
                               zq_core::domain::Environment environment, std::optional<std::string> client_id,
                               std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                               ClientSettings settings);

}  // namespace ri_vevizidav::paradigm
