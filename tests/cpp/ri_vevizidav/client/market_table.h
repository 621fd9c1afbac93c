#pragma once

// The table of the factory tests of one exchange: a row per market, each building the market's client through
// create_rest_client and walking its unified operations against the exchange's stand-in.

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/rest_client_factory.h"
#include "stand_ins.h"
#include "support/run_coroutine.h"

namespace factory_test {

// The value of a factory or client operation, awaited on a runtime of its own.
template <class F>
auto run(F&& f) {
    return support::run_to_result(std::forward<F>(f));
}

struct MarketRow {
    zq_core::domain::ExchangeCredentials credentials;
    zq_core::domain::SharedCache cache;  // rows that share a cache share their instrument lists
    std::string client_id;               // the client's id; empty: not checked
    std::function<void()> before;        // before the client is built (bodies to serve, counts); may be empty
    std::function<void(const ri_vevizidav::client::UnifiedRestClient&)> walk;  // the market's operations
};

// Builds each row's client from its credentials and cache, checks its head (market, id, no secret in its debug
// form) and walks it, in the rows' order.
inline void walk_markets(const std::vector<MarketRow>& rows) {
    for (const MarketRow& row : rows) {
        const auto exchange = row.credentials.exchange();
        SCOPED_TRACE(platform::text::debug(exchange));
        if (row.before) row.before();
        auto client = run([&] { return ri_vevizidav::client::create_rest_client(row.credentials, row.cache); });
        ASSERT_TRUE(client) << client.error().message();
        const ri_vevizidav::client::UnifiedRestClient& c = **client;
        EXPECT_EQ(c.exchange(), exchange);
        if (!row.client_id.empty()) EXPECT_EQ(c.client_id(), row.client_id);
        const std::string shown = platform::text::debug(c);
        // A key-only account's key is its only credential: shown nowhere either.
        const bool key_only =
            std::holds_alternative<zq_core::domain::ApiCredentialsWithKeyOnly>(row.credentials.record());
        const std::string secret = key_only ? row.credentials.api_key() : row.credentials.api_secret();
        EXPECT_EQ(shown.find(secret), std::string::npos);
        if (const auto* record =
                std::get_if<zq_core::domain::ApiCredentialsWithPassphrase>(&row.credentials.record())) {
            EXPECT_EQ(shown.find(record->api_passphrase), std::string::npos);
        }
        row.walk(c);
    }
}

}  // namespace factory_test
