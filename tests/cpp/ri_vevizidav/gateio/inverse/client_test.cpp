// The BTC-settled futures client against the stand-in: construction from the BTC-settled contract list, placement
// in the contracts' unit, the order lifecycle, the market's own account, funding rates, and what it refuses.

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/client_fixture.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/inverse/rest/client.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/unified_order.h"

namespace inverse_client_test {
namespace {

using ri_vevizidav::gateio::inverse::rest::Client;
using namespace zq_core::domain;

// Lookups by this path also return requests whose target goes on with a query, so tests find a
// request here and then compare its full target.
constexpr std::string_view orders_path = "/api/v4/futures/btc/orders";

class GateIoInverseClient : public GateIoClientTest<Client> {
protected:
    // Each call builds a new client and moves it out of the result. error() is read only on
    // failure, since it has no value to give after a success.
    Client client() {
        auto built = build();
        EXPECT_TRUE(built) << (built ? "" : built.error().message());
        return std::move(*built);
    }
    // The quantity counts contracts here, not coins: 25 goes out as a size of 25. Market and stop
    // orders pass 0 as the price.
    static OrderRequest order(OrderType type, OrderSide side, double quantity, double price) {
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USD");
        request.order_type = type;
        request.side = side;
        request.quantity = quantity;
        request.price = price;
        return request;
    }
};

TEST_F(GateIoInverseClient, BuildsFromTheBtcSettledContractList) {
    const auto before = gate.requests("/api/v4/futures/btc/contracts").size();
    auto c = build();
    ASSERT_TRUE(c) << c.error().message();
    EXPECT_EQ(c->client_id(), "gateio-inverse_contract");
    EXPECT_EQ(c->base_url(), "fx-api.gateio.ws");
    EXPECT_EQ(Client::exchange(), exchanges::GateIoInverse);
    const auto sent = gate.requests("/api/v4/futures/btc/contracts");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().target, "/api/v4/futures/btc/contracts");
    // The key joins host and market kind. The linear client uses the same host, so only the market
    // part keeps the two symbol lists apart in one cache.
    const auto cached = cache->get("fx-api.gateio.ws_inverse_contract_symbol_info");
    ASSERT_TRUE(cached && *cached);
    auto btc = c->find_symbol_info(CurrencyPair("BTC", "USD"));
    ASSERT_TRUE(btc && btc->size() == 1);
    EXPECT_EQ(btc->at("BTC_USD").quanto_multiplier, 1.0);
    EXPECT_EQ(btc->at("BTC_USD").exchange, exchanges::GateIoInverse);
    EXPECT_EQ(platform::text::debug(*c).find("planted-secret"), std::string::npos);
}

TEST_F(GateIoInverseClient, OrdersTravelInContractsAndTheSignedQuery) {
    Client c = client();
    // A sell of 25 becomes size -25, as the body has no field for the side. No time in force is
    // set, which gives "gtc", and reduce_only brings "close":false along with it.
    OrderRequest sell = order(OrderType::limit(), OrderSide::Sell, 25, 27000.5);
    sell.client_order_id = ClientOrderId("t-inv");
    sell.reduce_only = true;
    auto placed = run([&] { return c.place_order(sell); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(gate.requests(orders_path).back().body,
              R"({"close":false,"contract":"BTC_USD","price":"27000.5","reduce_only":true,"settle":"btc","size":-25,)"
              R"("text":"t-inv","tif":"gtc"})");
    EXPECT_EQ(placed->exchange, exchanges::GateIoInverse);
    EXPECT_EQ(placed->side, OrderSide::Sell);
    EXPECT_DOUBLE_EQ(*placed->quantity, 25);
    const std::string id = placed->exchange_order_id.value;

    // The caller's "limit" is passed on between the client's own parameters, and the query comes
    // out in alphabetical order.
    auto open = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USD"), ExtraParams{{"limit", "5"}}); });
    ASSERT_TRUE(open && !open->empty()) << (open ? "" : open.error().message());
    EXPECT_EQ(open->back().client_order_id.value, "t-inv");
    EXPECT_EQ(gate.requests(orders_path).back().target,
              std::string(orders_path) + "?contract=BTC_USD&limit=5&settle=btc&status=open");

    auto cancelled = run([&] { return c.cancel_order({std::nullopt, ExchangeOrderId(id), std::nullopt}); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    const auto del = gate.requests(std::string(orders_path) + "/" + id).back();
    EXPECT_EQ(del.method, "DELETE");
    // Unlike the linear client, this one adds no "?settle=" to the cancel; the target ends with
    // the id.
    EXPECT_EQ(del.target, std::string(orders_path) + "/" + id);
    EXPECT_TRUE(del.body.empty());
    EXPECT_EQ(refused_requests(), 0u);
}

TEST_F(GateIoInverseClient, AccountAndFundingRate) {
    Client c = client();
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    // The account is held in the settlement coin, so a single BTC entry is expected.
    ASSERT_EQ(balances->size(), 1u);
    EXPECT_EQ(balances->front().coin, "BTC");
    EXPECT_EQ(balances->front().exchange, exchanges::GateIoInverse);
    EXPECT_EQ(gate.requests().back().target, "/api/v4/futures/btc/accounts");

    auto rate = run([&] { return c.get_funding_rate(CurrencyPair("BTC", "USD")); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->exchange, exchanges::GateIoInverse);
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(gate.requests().back().target, "/api/v4/futures/btc/contracts/BTC_USD");
}

// What the market does not offer fails at once with its text and sends nothing.
TEST_F(GateIoInverseClient, RefusesWhatTheMarketDoesNotOffer) {
    Client c = client();
    // Taken after the client is built, because building fetches the contract list and would spoil
    // the comparison at the end.
    const auto sent = gate.requests().size();
    // Brings results of different types to one text. A call that wrongly succeeds yields "done"
    // and shows up as a plain mismatch, without touching error() on a success.
    const auto message = [](const auto& result) { return result ? std::string("done") : result.error().message(); };
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USD");
    amend.quantity = 10;
    amend.price = 27000;
    amend.order_id = ExchangeOrderId("1");
    // The calls run while this array is being initialised; the loop below only compares texts. All
    // of them are therefore finished before the request count is checked.
    const std::pair<std::string, std::string> rows[] = {
        {message(run([&] { return c.replace_order(amend); })), "GateIoInverse does not support replace_order"},
        {message(run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USD"), std::nullopt); })),
         "GateIoInverse has yet to implement cancel_all_orders"},
        {message(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); })),
         "gate_io_inverse API does not support get open positions yet!"},
        {message(run([&] { return c.get_order_book_snapshot(CurrencyPair("BTC", "USD"), std::nullopt); })),
         "GateIoInverse does not support get_order_book_snapshot"},
        {message(run([&] { return c.place_batch_order({order(OrderType::market(), OrderSide::Buy, 1, 0)}); })),
         "GateIoInverse has yet to implement place_batch_order"},
        {message(run([&] { return c.replace_batch_order({amend}); })),
         "GateIoInverse has yet to implement replace_batch_order"},
        {message(run([&] { return c.cancel_batch_order({}); })),
         "GateIoInverse has yet to implement cancel_batch_order"},
        {message(run([&] {
             // The quantity of 10 is a valid number of contracts, so the order type alone is the
             // reason for this refusal.
             return c.place_order(order(OrderType::stop_market(Direction::Down, 25000), OrderSide::Sell, 10, 0));
         })),
         "GateIoInverse does not support order type StopMarket"},
        {message(run([&] { return c.place_order(order(OrderType::market(), OrderSide::Buy, 0.5, 0)); })),
         "The CONT amount is invalid: 0.0, CONT amount must be greater: 1"},
    };
    // In the last row 0.5 contracts is reported as 0.0: the fraction is dropped first, and what
    // remains is below the minimum of 1.
    for (const auto& [got, expected] : rows) EXPECT_EQ(got, expected);
    EXPECT_EQ(gate.requests().size(), sent);
}

}  // namespace
}  // namespace inverse_client_test
