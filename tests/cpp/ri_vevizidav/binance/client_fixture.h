#pragma once

// What the Binance REST client tests share: the kit's fixture (support/market_client_test.h) on a Binance stand-in
// (or a stand-in derived from it, MEXC's and Bitmart's) with the test account, which the fixture names `binance`;
// building a market client, an order request on the market's test pair, and the query of a recorded request by
// name. Each market's test derives a fixture from it, serves its market's recorded bodies in SetUp, and names its
// pair (and the extras every order of the market carries) where they differ from the defaults.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ri_vevizidav/binance/rest/market.h"
#include "support/binance_stand_in.h"
#include "support/market_client_test.h"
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
class BinanceClientFixture : public MarketClientTest<StandIn> {
protected:
    BinanceClientFixture() : MarketClientTest<StandIn>("test-key", "test-secret-value") {}

    // The pair of order() and the extras it gives an order that names none.
    zq_core::domain::CurrencyPair order_pair{"BTC", "USDT"};
    std::optional<zq_core::domain::ExtraParams> order_extra;

    // A client of market C built against the stand-in with the test key and `secret`.
    template <class C = Client>
    std::expected<C, zq_core::domain::GeneralError> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::string secret = "test-secret-value") {
        return this->run([&] {
            return C::create("test-key", secret, environment, std::nullopt, std::nullopt, this->cache,
                             this->settings());
        });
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

    StandIn& binance = this->stand_in;
};

}  // namespace support
