// A price goes out on a whole multiple of its symbol's tick on every futures venue whose BTC/USD contract has a tick
// of 0.5, through the production access against each venue's stand-in (the tick as the venue lists it): a limit at
// 26000.3 goes out at 26000, one at 26000.74 at 26000.5, and one at 0.3, below the tick, is refused before anything
// is sent.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "platform/json/free_value.h"
#include "platform/text/float.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"

namespace kestrelon::trader {
namespace exchange_trader_ticks_test {
namespace {

using kestrelon::testing::run;
using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
using zq_core::domain::ExtraParams;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
namespace exchanges = zq_core::domain::exchanges;
namespace json = platform::json;

// A member of a body as text: a JSON text as it is, a number in its shortest form.
std::string member_text(const json::Value& body, std::string_view key) {
    // A missing member reads as "(none)" instead of failing here, so it shows up in the final
    // comparison of prices. A venue that sends the price as text and one that sends it as a number
    // are both compared as text: the number 26000.5 reads as "26000.5".
    const json::Value* found = body.find(key);
    if (found == nullptr) return "(none)";
    if (const auto* text = found->if_string()) return *text;
    if (const auto* number = found->if_number()) return platform::text::float_display(number->as_f64());
    return "(not a number)";
}

struct Venue {
    const char* name;
    Exchange exchange;
    const char* key;
    const char* secret;
    std::optional<std::string> passphrase;
    // The test appends the order's number, so "tick-" gives "tick-1", "tick-2" and "tick-3". The
    // prefixes differ because the venues accept different ids: OKX takes letters and digits
    // without a hyphen, and Gate.io wants its custom ids to start with "t-".
    const char* id_prefix;  // of the client ids sent
    ExtraParams extras;     // what the venue's orders need besides
    std::function<void()> list_half_tick;
    std::function<void()> restore;
    // The price of each placement the stand-in received, in order.
    std::function<std::vector<std::string>()> prices_sent;
};

// Requests with another method are skipped before their body is parsed, so only placements count.
// The order of the requests is kept, which the test's comparison relies on.
std::vector<std::string> prices_of(const std::vector<support::RecordedRequest>& requests, std::string_view key) {
    std::vector<std::string> prices;
    for (const auto& request : requests) {
        if (request.method == "POST") prices.push_back(member_text(support::json_of(request.body), key));
    }
    return prices;
}

std::vector<Venue> venues() {
    return {
        {"Bybit inverse",
         exchanges::BybitInverse,
         "factory-key",
         "factory-secret",
         std::nullopt,
         "tick-",
         {},
         [] {},  // BTCUSD is listed with a tick of 0.50
         [] {},
         [] {
             // This path takes orders of more than one category, so the body's category decides
             // which ones belong to this row.
             std::vector<std::string> prices;
             for (const auto& request : bybit_stand_ins().bybit.requests("/v5/order/create")) {
                 const json::Value body = support::json_of(request.body);
                 if (member_text(body, "category") == "inverse") prices.push_back(member_text(body, "price"));
             }
             return prices;
         }},
        {"Binance COIN-M",
         exchanges::BinanceInverse,
         "factory-key",
         "factory-secret",
         std::nullopt,
         "tick-",
         {},
         [] {
             // The recorded bodies go in first and the edited exchange info after them; the other
             // way round the recorded one could take the place of the edit.
             auto& binance = binance_stand_ins().binance;
             ASSERT_TRUE(binance.serve_recorded_coinm_bodies());
             // BTCUSD_PERP, the first symbol listed, with a tick of 0.5.
             auto info = support::read_fixture("binance/coinm/general/exchange-info.response.json");
             ASSERT_TRUE(info);
             const std::string recorded = R"("tickSize":"0.1")";
             // Checked before the replacement because replace throws when given npos as its
             // position. A fatal assertion leaves only this lambda, so the test itself asks for a
             // fatal failure after calling it.
             ASSERT_NE(info->find(recorded), std::string::npos);
             // Only the first occurrence changes, so symbols listed further on keep their ticks.
             info->replace(info->find(recorded), recorded.size(), R"("tickSize":"0.5")");
             binance.set_body("GET /dapi/v1/exchangeInfo", std::move(*info));
         },
         [] { ASSERT_TRUE(binance_stand_ins().binance.serve_recorded_coinm_bodies()); },
         [] {
             std::vector<std::string> prices;
             for (const auto& request : binance_stand_ins().binance.requests("/dapi/v1/order")) {
                 // The price is read from the query string of the request's target here, not from
                 // a JSON body as in the other rows.
                 if (request.method == "POST") prices.push_back(support::query_of(request.target).at("price"));
             }
             return prices;
         }},
        {"OKX inverse",
         exchanges::OkxInverse,
         "okx-key",
         "okx-secret",
         "okx-passphrase",
         "tick",
         {},
         [] { okx_stand_ins().okx.set_tick_size("BTC-USD-SWAP", "0.5"); },
         [] { okx_stand_ins().okx.set_tick_size("BTC-USD-SWAP", ""); },
         [] { return prices_of(okx_stand_ins().okx.requests("/api/v5/trade/order"), "px"); }},
        {"KuCoin inverse", exchanges::KucoinInverse, "kucoin-key", "kucoin-secret", "kucoin-passphrase", "tick-",
         ExtraParams{{"leverage", "3"}}, [] {},  // XBTUSDM is listed with a tick of 0.5
         [] {}, [] { return prices_of(kucoin_stand_ins().kucoin.futures_requests("/api/v1/orders"), "price"); }},
        {"Gate.io BTC-settled",
         exchanges::GateIoInverse,
         "gateio-key",
         "gateio-secret",
         std::nullopt,
         "t-tick-",
         {},
         [] { gateio_stand_ins().gateio.set_price_round("BTC_USD", "0.5"); },
         [] { gateio_stand_ins().gateio.set_price_round("BTC_USD", "0.1"); },
         [] { return prices_of(gateio_stand_ins().gateio.requests("/api/v4/futures/btc/orders"), "price"); }},
    };
}

TEST(PricesOnTheTick, ALimitGoesOutOnAMultipleOfTheTickAndOneBelowItIsRefusedBeforeSending) {
    for (const Venue& venue : venues()) {
        SCOPED_TRACE(venue.name);
        venue.list_half_tick();
        // A fatal assertion inside list_half_tick returns from that function alone. Without this
        // check the test would go on with the wrong tick listed.
        if (HasFatalFailure()) return;
        const std::size_t before = venue.prices_sent().size();
        records::LiveStrategyParams params;
        params.exchange = venue.exchange;
        params.active_order_interval = 0;
        auto credentials = zq_core::domain::ExchangeCredentials::make(
            venue.exchange, zq_core::domain::Environment::Mainnet, venue.key, venue.secret, venue.passphrase);
        auto built = run(ExchangeTrader::create(std::move(credentials), std::nullopt, params));
        ASSERT_TRUE(built.has_value()) << built.error().message();
        const std::shared_ptr<ExchangeTrader> trader = *built;

        // Each call needs its own n, since the client order id is built from it. The result is
        // handed back unchecked because the callers expect different outcomes.
        const auto limit_buy = [&](double price, int n) {
            OrderRequest request;
            request.currency_pair = CurrencyPair("BTC", "USD");
            request.side = OrderSide::Buy;
            request.order_type = OrderType::limit();
            request.quantity = 100;
            request.price = price;
            request.client_order_id = ClientOrderId(venue.id_prefix + std::to_string(n));
            request.extra_params = venue.extras;
            return run(trader->send_order(request));
        };
        // Prices are rounded down to the tick, not to the nearest one. 26000.3 / 0.5 is 52000.6,
        // which becomes 52000 ticks or 26000, where the nearest tick would be 26000.5. 26000.74 /
        // 0.5 is 52001.48, which becomes 52001 ticks or 26000.5.
        for (const auto& [price, n] : {std::pair{26000.3, 1}, {26000.74, 2}}) {
            auto placed = limit_buy(price, n);
            EXPECT_TRUE(placed.has_value()) << price << ": " << placed.error().message();
        }
        // 0.3 / 0.5 is 0.6, which would round down to zero ticks and so to a price of 0. The order
        // must be refused instead of going out at that price.
        auto refused = limit_buy(0.3, 3);
        // Fatal, because the next check reads the error, which exists only when the order was
        // refused.
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(),
                  "Refused before sending: Order price 0.3 is below the price step of BTC/USD (0.5)");
        const std::vector<std::string> sent = venue.prices_sent();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
                  (std::vector<std::string>{"26000", "26000.5"}));
        // The trader is closed, and the close waited for, before the listing changes back, so it
        // never runs against the restored tick.
        run(trader->close());
        venue.restore();
    }
}

}  // namespace
}  // namespace exchange_trader_ticks_test
}  // namespace kestrelon::trader
