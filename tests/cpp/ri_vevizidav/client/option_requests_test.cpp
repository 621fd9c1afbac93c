// A request of an options market by a pair that names no option (its underlying alone): each venue is asked in its
// own documented form (OKX's "instFamily", Bybit's "baseCoin", Binance's "underlying" of its cancel-all by
// underlying, Gate.io's "underlying"), or the request is refused before sending where the venue has none, and an
// order of one option (placed, amended, cancelled) is refused naming what it lacks; no request names an option of
// empty parts (zq_core/domain/option_name.h: `option_selection`, `check_one_option`). One row per venue's operation,
// each through the factory's client against the venue's stand-in.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/refused_before_sending.h"

namespace option_requests_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

using Call = std::function<std::optional<RestClientError>(const UnifiedRestClient&, const CurrencyPair&)>;

// Reduces a result of whatever value type to its error, so that operations returning different
// things fit the single Call signature. An empty optional means the call succeeded; the value it
// returned is dropped.
template <class T>
std::optional<RestClientError> failure(const std::expected<T, RestClientError>& result) {
    if (!result) return result.error();
    return std::nullopt;
}

const Call open_orders = [](const UnifiedRestClient& c, const CurrencyPair& pair) {
    return failure(run([&] { return c.get_open_orders(pair, std::nullopt); }));
};
const Call positions = [](const UnifiedRestClient& c, const CurrencyPair& pair) {
    return failure(run([&] { return c.get_open_positions(pair, std::nullopt); }));
};
// The request holds the pair and an empty second member, so the pair alone says what is to be
// cancelled.
const Call cancel_all = [](const UnifiedRestClient& c, const CurrencyPair& pair) {
    return failure(run([&] { return c.cancel_all_orders({pair, std::nullopt}); }));
};
// The order has its type, quantity, price and client order id filled in, which leaves the option
// as the thing it lacks. The refusal text is compared whole, so a complaint about another member
// would fail the row.
const Call placement = [](const UnifiedRestClient& c, const CurrencyPair& pair) {
    OrderRequest order;
    order.currency_pair = pair;
    order.order_type = OrderType::limit();
    order.quantity = 1;
    order.price = 100;
    order.client_order_id = ClientOrderId("by-underlying");
    return failure(run([&] { return c.place_order(order); }));
};
// The order is named by an exchange id, so a refusal must come from the pair and not from an
// unnamed order.
const Call amendment = [](const UnifiedRestClient& c, const CurrencyPair& pair) {
    ReplaceOrderRequest amend;
    amend.currency_pair = pair;
    amend.order_id = ExchangeOrderId("1001");
    amend.quantity = 1;
    amend.price = 100;
    return failure(run([&] { return c.replace_order(amend); }));
};
const Call cancellation = [](const UnifiedRestClient& c, const CurrencyPair& pair) {
    CancelOrderRequest cancel{pair, ExchangeOrderId("1001"), std::nullopt};
    return failure(run([&] { return c.cancel_order(cancel); }));
};

// One operation on one market and what must come of it. A row fills either `asked` or `refusal`
// and leaves the other empty; the test chooses its branch by `asked` alone, so a row that filled
// both would have its refusal ignored.
struct Row {
    const char* road;
    Exchange market;
    CurrencyPair underlying;
    Call call;
    support::RestStandIn* stand_in;
    std::string path;   // where the request goes
    std::string asked;  // what its query or body holds; empty: refused before sending
    std::string refusal;
    std::function<void()> before = {};  // the stand-in's answer, where its usual one is another market's
};

ExchangeCredentials account_of(Exchange market) {
    if (market == exchanges::OkxOption) {
        return ExchangeCredentials::make(market, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase");
    }
    if (market == exchanges::GateIoOption) {
        return ExchangeCredentials::make(market, Environment::Mainnet, "gateio-key", "gateio-secret");
    }
    return ExchangeCredentials::make(market, Environment::Mainnet, "factory-key", "factory-secret");
}

TEST(OptionRequests, APairAloneAsksForItsUnderlyingAsTheVenueDocumentsOrIsRefused) {
    auto& binance = binance_stand_ins().binance;
    // Stops the test before a client is built if the recorded bodies cannot be served, since the
    // Binance rows would then fail for a reason of their own.
    ASSERT_TRUE(binance.serve_recorded_option_bodies());
    support::RestStandIn* const okx = &okx_stand_ins().okx;
    support::RestStandIn* const bybit = &bybit_stand_ins().bybit;
    support::RestStandIn* const gate = &gateio_stand_ins().gateio;
    const CurrencyPair btc_usd("BTC", "USD");
    const CurrencyPair btc_usdt("BTC", "USDT");
    // The tail of an order's refusal, with the pair written with a slash. The leading space joins
    // it to the market's name: "OkxOption" and "BTC/USD" give "OkxOption orders name one option:
    // BTC/USD names its underlying alone; ...".
    const auto one_option = [](const std::string& pair) {
        return " orders name one option: " + pair +
               " names its underlying alone; name the option by option_delivery_date, option_price and "
               "option_type, or by the pair its position carries";
    };
    // Shared by the two Binance listings, which put their own verb in front: "BinanceOption lists
    // positions" followed by " by option or all at once, not by underlying: ...".
    const std::string binance_refusal =
        " by option or all at once, not by underlying: name the option "
        "(option_delivery_date, option_price, option_type) or ask without a pair";
    const std::vector<Row> rows = {
        {"OKX open orders", exchanges::OkxOption, btc_usd, open_orders, okx, "/api/v5/trade/orders-pending",
         "instFamily=BTC-USD&instType=OPTION", ""},
        {"Bybit open orders", exchanges::BybitOption, btc_usdt, open_orders, bybit, "/v5/order/realtime",
         "baseCoin=BTC&category=option", ""},
        {"Bybit positions", exchanges::BybitOption, btc_usdt, positions, bybit, "/v5/position/list",
         "baseCoin=BTC&category=option", "",
         [] {
             // Despite the call's name this scripts a success: retCode 0, the option category and
             // an empty list. The empty cursor announces no further page, in keeping with the
             // single request the row expects.
             bybit_stand_ins().bybit.fail_next(
                 "/v5/position/list",
                 {.raw_body = R"({"retCode":0,"retMsg":"OK","result":{"category":"option","nextPageCursor":"",)"
                              R"("list":[]},"retExtInfo":{},"time":1700000000000})"});
         }},
        {"Bybit cancel-all", exchanges::BybitOption, btc_usdt, cancel_all, bybit, "/v5/order/cancel-all",
         R"({"baseCoin":"BTC","category":"option"})", ""},
        {"Binance cancel-all", exchanges::BinanceOption, btc_usdt, cancel_all, &binance,
         "/eapi/v1/allOpenOrdersByUnderlying", "underlying=BTCUSDT", ""},
        {"Binance open orders", exchanges::BinanceOption, btc_usdt, open_orders, &binance, "/eapi/v1/openOrders", "",
         "BinanceOption lists open orders" + binance_refusal},
        {"Binance positions", exchanges::BinanceOption, btc_usdt, positions, &binance, "/eapi/v1/position", "",
         "BinanceOption lists positions" + binance_refusal},
        {"Gate.io open orders", exchanges::GateIoOption, btc_usdt, open_orders, gate, "/api/v4/options/orders",
         "underlying=BTC_USDT", ""},
        {"Gate.io cancel-all", exchanges::GateIoOption, btc_usdt, cancel_all, gate, "/api/v4/options/orders",
         "underlying=BTC_USDT", ""},
        // An order names one option: by the underlying alone it is refused, naming what it lacks (Gate.io cancels by
        // the order's id alone, its pair unread).
        {"OKX placement", exchanges::OkxOption, btc_usd, placement, okx, "/api/v5/trade/order", "",
         "OkxOption" + one_option("BTC/USD")},
        {"OKX amendment", exchanges::OkxOption, btc_usd, amendment, okx, "/api/v5/trade/amend-order", "",
         "OkxOption" + one_option("BTC/USD")},
        {"OKX cancellation", exchanges::OkxOption, btc_usd, cancellation, okx, "/api/v5/trade/cancel-order", "",
         "OkxOption" + one_option("BTC/USD")},
        {"Bybit placement", exchanges::BybitOption, btc_usdt, placement, bybit, "/v5/order/create", "",
         "BybitOption" + one_option("BTC/USDT")},
        {"Bybit amendment", exchanges::BybitOption, btc_usdt, amendment, bybit, "/v5/order/amend", "",
         "BybitOption" + one_option("BTC/USDT")},
        {"Bybit cancellation", exchanges::BybitOption, btc_usdt, cancellation, bybit, "/v5/order/cancel", "",
         "BybitOption" + one_option("BTC/USDT")},
        {"Binance placement", exchanges::BinanceOption, btc_usdt, placement, &binance, "/eapi/v1/order", "",
         "BinanceOption" + one_option("BTC/USDT")},
        {"Binance cancellation", exchanges::BinanceOption, btc_usdt, cancellation, &binance, "/eapi/v1/order", "",
         "BinanceOption" + one_option("BTC/USDT")},
        {"Gate.io placement", exchanges::GateIoOption, btc_usdt, placement, gate, "/api/v4/options/orders", "",
         "GateIoOption" + one_option("BTC/USDT")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        auto client = run([&] { return create_rest_client(account_of(row.market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        const std::size_t before = row.stand_in->requests(row.path).size();
        // Counted over every path, so that a refused operation which went out under another path
        // would be noticed too.
        const std::size_t all_before = row.stand_in->requests().size();
        // Most rows leave this empty, and calling an empty std::function throws.
        if (row.before) row.before();
        const auto error = row.call(**client, row.underlying);
        const auto sent = row.stand_in->requests(row.path);
        // A refused row ends with the `continue` of this branch: it sent nothing, so the checks of
        // the last request below would not hold for it.
        if (row.asked.empty()) {
            ASSERT_TRUE(error.has_value()) << "sent";
            // A failure need not come from the exchange side, in which case this pointer is null;
            // the lines below dereference it.
            ASSERT_NE(error->exchange(), nullptr) << error->to_string();
            EXPECT_EQ(error->exchange()->message(), row.refusal);
            EXPECT_TRUE(is_refused_before_sending(*error->exchange()));
            EXPECT_EQ(row.stand_in->requests().size(), all_before);
            continue;
        }
        EXPECT_FALSE(error.has_value()) << (error ? error->to_string() : "");
        // Exactly one more request, which rules out a repeat as well as a missing one. It has to
        // be fatal, as back() on an empty list is undefined.
        ASSERT_EQ(sent.size(), before + 1);
        const std::string& target = sent.back().target;
        // A query is looked for as one unbroken piece of the target, so the order of its
        // parameters counts; a JSON body must be equal as a whole. Bybit's cancel-all passes by
        // its body, Binance's "underlying=BTCUSDT" by either the target or an equal body.
        EXPECT_TRUE(target.find(row.asked) != std::string::npos || sent.back().body == row.asked)
            << target << " " << sent.back().body;
        // The parts of an option's name are joined by dashes, so a part left empty shows as two
        // dashes in a row, as in "BTC-USDT--C". Neither the target nor the body may hold that.
        EXPECT_EQ(target.find("--"), std::string::npos) << target;
        EXPECT_EQ(sent.back().body.find("--"), std::string::npos) << sent.back().body;
    }
}

}  // namespace
}  // namespace option_requests_test
