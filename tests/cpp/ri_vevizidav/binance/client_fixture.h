#pragma once

// What the Binance REST client tests share: a stand-in on loopback with the test account, a string cache, client
// settings that reach the stand-in (short timeout and retry pause), building a market client on them, awaiting
// one operation, an order request on the market's test pair, and the query of a recorded request by name. Each
// market's test derives a fixture from it, serves its market's recorded bodies in SetUp, and names its pair (and
// the extras every order of the market carries) where they differ from the defaults.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/binance/rest/market.h"
#include "support/binance_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace support {

// The parameters of a recorded request's query, by name.
inline std::map<std::string, std::string> query_map(const RecordedRequest& request) {
    std::map<std::string, std::string> out;
    for (auto& [key, value] : query_parameters(request.target)) out[key] = value;
    return out;
}

// `StandIn`: the stand-in of the venue (MEXC's takes Binance's requests too).
// The query of a signed request besides "timestamp" and "signature".
inline std::map<std::string, std::string> params_of(const RecordedRequest& request) {
    std::map<std::string, std::string> out = query_map(request);
    out.erase("timestamp");
    out.erase("signature");
    return out;
}

// The query's parameter names in the order sent.
inline std::vector<std::string> names_of(const RecordedRequest& request) {
    std::vector<std::string> out;
    for (const auto& [name, value] : query_parameters(request.target)) out.push_back(name);
    return out;
}

template <class Client, class StandIn = BinanceStandIn>
class BinanceClientFixture : public ::testing::Test {
protected:
    TestCa ca;
    StandIn binance{ca, "test-key", "test-secret-value"};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);
    // The pair of order() and the extras it gives an order that names none.
    zq_core::domain::CurrencyPair order_pair{"BTC", "USDT"};
    std::optional<zq_core::domain::ExtraParams> order_extra;

    ri_vevizidav::binance::ClientSettings settings() const {
        ri_vevizidav::binance::ClientSettings s;
        s.rest.http.ca_file = ca.ca_file();
        s.rest.request_timeout = std::chrono::seconds(5);
        s.rest.retry_pause = std::chrono::milliseconds(1);
        s.rest_host = binance.host();
        return s;
    }

    // A client of market C built against the stand-in with the test key and `secret`.
    template <class C = Client>
    std::expected<C, zq_core::domain::GeneralError> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::string secret = "test-secret-value") {
        std::expected<C, zq_core::domain::GeneralError> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await C::create("test-key", secret, environment, std::nullopt, std::nullopt, cache, settings());
        });
        return out;
    }

    // An order request of the market: `type`, `side`, `qty` at `price` on order_pair, with `extra` or else
    // order_extra.
    zq_core::domain::OrderRequest order(zq_core::domain::OrderType type, zq_core::domain::OrderSide side, double qty,
                                        double price,
                                        std::optional<zq_core::domain::ExtraParams> extra = std::nullopt) const {
        zq_core::domain::OrderRequest r;
        r.currency_pair = order_pair;
        r.order_type = type;
        r.side = side;
        r.quantity = qty;
        r.price = price;
        r.extra_params = extra ? std::move(extra) : order_extra;
        return r;
    }

    // The result of awaiting f().
    template <class F>
    auto run(F&& f) {
        using T = typename decltype(f())::value_type;
        std::optional<T> out;
        run_coroutine([&]() -> boost::asio::awaitable<void> { out.emplace(co_await f()); });
        return std::move(*out);
    }
};

}  // namespace support
