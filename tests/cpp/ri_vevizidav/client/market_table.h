#pragma once

// The table of the factory tests of one exchange: a row per market, each building the market's client through
// create_rest_client and walking its unified operations against the exchange's stand-in; and the requests the
// walks send.

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/rest_client_factory.h"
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
        if (!row.client_id.empty()) {
            EXPECT_EQ(c.client_id(), row.client_id);
        }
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

// An answer to a cancel-all and what it must come to: cancelled (no kind), or the error's kind, code and the start of
// its message.
struct CancelAllAnswer {
    unsigned status;
    std::string body;
    std::optional<zq_core::domain::ExchangeErrorKind> kind;
    std::optional<std::int64_t> code;
    std::string message_start;
};

// 2xx answers to a cancel-all in Binance's request form: the cancelled orders (none when none was open), its
// acknowledgement, and answers that say nothing of the orders, unreadable on every market of that form.
inline const CancelAllAnswer cancelled_orders_listed{200, "[]", {}, {}, ""};
inline const CancelAllAnswer cancel_all_acknowledged{
    200, R"({"code":200,"msg":"The operation of cancel all open order is done."})", {}, {}, ""};
inline std::vector<CancelAllAnswer> unsaid_cancel_all_answers() {
    const auto unread = zq_core::domain::ExchangeErrorKind::ParsingError;
    const std::string start = "Unable to parse cancel all order: ";
    return {{200, "", unread, {}, start},
            {200, "<html>maintenance</html>", unread, {}, start},
            {200, "{}", unread, {}, start}};
}

// Cancels every order of `pair` once per answer, `serve(status, body)` having the stand-in answer it, and checks
// each outcome.
inline void expect_cancel_all_outcomes(const ri_vevizidav::client::UnifiedRestClient& client,
                                       const zq_core::domain::CurrencyPair& pair,
                                       const std::vector<CancelAllAnswer>& answers,
                                       const std::function<void(unsigned, const std::string&)>& serve) {
    for (const CancelAllAnswer& answer : answers) {
        SCOPED_TRACE(answer.body);
        serve(answer.status, answer.body);
        auto cancelled = run([&] { return client.cancel_all_orders({pair, std::nullopt}); });
        ASSERT_EQ(cancelled.has_value(), !answer.kind.has_value())
            << (cancelled ? "cancelled" : cancelled.error().to_string());
        if (cancelled) continue;
        ASSERT_NE(cancelled.error().exchange(), nullptr) << cancelled.error().to_string();
        const auto* error = cancelled.error().exchange()->get_if<zq_core::domain::ExchangeError>();
        ASSERT_NE(error, nullptr) << cancelled.error().to_string();
        EXPECT_EQ(error->kind(), *answer.kind);
        EXPECT_EQ(error->code, answer.code);
        EXPECT_EQ(error->message.rfind(answer.message_start, 0), 0u) << error->message;
    }
}

// Cancel-all on the spot, linear and inverse markets of a venue of Binance's request form (`markets`, in that order),
// each built through the factory from `account(market)`: `spot` answers on spot, with "Unknown order sent." (-2011),
// which says that nothing was open, and `futures` answers on both futures markets. `fail_once(route, status, body)`
// has the venue's stand-in answer once.
inline void expect_venue_cancel_all(
    const std::vector<zq_core::domain::Exchange>& markets,
    const std::function<zq_core::domain::ExchangeCredentials(zq_core::domain::Exchange)>& account,
    const std::vector<CancelAllAnswer>& spot, const std::vector<CancelAllAnswer>& futures,
    const std::function<void(const std::string&, unsigned, const std::string&)>& fail_once) {
    const std::pair<std::string, zq_core::domain::CurrencyPair> routes[] = {
        {"DELETE /api/v3/openOrders", {"BTC", "USDT"}},
        {"DELETE /fapi/v1/allOpenOrders", {"BTC", "USDT"}},
        {"DELETE /fapi/v1/allOpenOrders", {"BTC", "USD"}}};
    ASSERT_EQ(markets.size(), std::size(routes));
    for (std::size_t i = 0; i < markets.size(); ++i) {
        SCOPED_TRACE(platform::text::debug(markets[i]));
        const auto& [route, pair] = routes[i];
        auto client = run([&] {
            return ri_vevizidav::client::create_rest_client(account(markets[i]),
                                                            zq_core::domain::new_string_cache(100));
        });
        ASSERT_TRUE(client) << client.error().message();
        std::vector<CancelAllAnswer> cases = i == 0 ? spot : futures;
        if (i == 0) cases.push_back({400, R"({"code":-2011,"msg":"Unknown order sent."})", {}, {}, ""});
        expect_cancel_all_outcomes(**client, pair, cases,
                                   [&](unsigned status, const std::string& body) { fail_once(route, status, body); });
    }
}

}  // namespace factory_test
