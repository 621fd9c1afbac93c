#pragma once

// The table of the factory tests of one exchange: a row per market, each building the market's client through
// create_rest_client and walking its unified operations against the exchange's stand-in; and the requests the
// walks send.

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

// A limit order of `quantity` at `price` on `pair`, under `client_order_id` where one is given.
inline zq_core::domain::OrderRequest limit_order(
    zq_core::domain::CurrencyPair pair, double quantity, double price,
    std::optional<zq_core::domain::ClientOrderId> client_order_id = std::nullopt) {
    zq_core::domain::OrderRequest order;
    order.currency_pair = std::move(pair);
    order.order_type = zq_core::domain::OrderType::limit();
    order.quantity = quantity;
    order.price = price;
    order.client_order_id = std::move(client_order_id);
    return order;
}

// The amendment of the order `client_order_id` on `pair` to `quantity` at `price`.
inline zq_core::domain::ReplaceOrderRequest amendment(zq_core::domain::CurrencyPair pair,
                                                      zq_core::domain::ClientOrderId client_order_id, double quantity,
                                                      double price) {
    zq_core::domain::ReplaceOrderRequest amend;
    amend.currency_pair = std::move(pair);
    amend.quantity = quantity;
    amend.price = price;
    amend.order_id = std::move(client_order_id);
    return amend;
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
