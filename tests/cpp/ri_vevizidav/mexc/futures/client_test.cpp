// The MEXC futures clients, linear and inverse in one table where they agree, against the MEXC stand-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/mexc/client_fixture.h"
#include "ri_vevizidav/mexc/inverse/rest/client.h"
#include "ri_vevizidav/mexc/linear/rest/client.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/unified_order.h"

namespace futures_client_test {
namespace {

using namespace zq_core::domain;
using Linear = ri_vevizidav::mexc::linear::rest::Client;
using Inverse = ri_vevizidav::mexc::inverse::rest::Client;
using support::names_of;
using support::params_of;
using support::query_map;
using Params = std::map<std::string, std::string>;

class MexcFuturesClientTest : public support::MexcClientFixture<Linear> {
protected:
    // Runs before each test body, so a client built there finds the recorded contract list. A
    // fatal failure here makes googletest skip the body.
    void SetUp() override { ASSERT_TRUE(mexc.serve_recorded_futures_bodies()); }

    // An order on the market's test pair: BTC/USDT on the linear market, BTC/USD on the inverse one.
    OrderRequest on(bool inverse, OrderType type, OrderSide side, double qty, double price,
                    std::optional<ExtraParams> extra = std::nullopt) {
        // The fixture's helper builds the order on its default pair; only the inverse market needs
        // the pair changed.
        OrderRequest r = order(type, side, qty, price, std::move(extra));
        if (inverse) r.currency_pair = CurrencyPair("BTC", "USD");
        return r;
    }
    // Takes the order by value and returns the changed copy, so table rows can wrap a fresh order
    // in place. Both flags are set on every call: with(r, true, false) also clears an earlier
    // reduce_only.
    static OrderRequest with(OrderRequest r, bool hedge, bool reduce_only) {
        r.hedge_mode = hedge;
        r.reduce_only = reduce_only;
        return r;
    }
};

TEST_F(MexcFuturesClientTest, PlacementRequestToQueryTable) {
    auto linear = build<Linear>();
    auto inverse = build<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // At 0.0001 BTC a contract, 0.00123 is 12.3 contracts; the expected 0.0012 shows that the part
    // contract is cut off, not rounded up.
    OrderRequest with_id = on(false, OrderType::limit(), OrderSide::Buy, 0.00123, 30000);
    with_id.client_order_id = ClientOrderId("c1");
    OrderRequest post_only = on(false, OrderType::limit(), OrderSide::Sell, 0.001, 30000);
    post_only.post_only = true;
    const auto stop_up = OrderType::stop_market(Direction::Up, 31000);
    // The two parameters common to the linear orders outside hedge mode. Hedge rows write out all
    // their parameters, since their position side is not BOTH.
    const Params base{{"positionSide", "BOTH"}, {"symbol", "BTCUSDT"}};
    // Map insert keeps a key that is already there, so a value given in a row would win over the
    // same key in base.
    const auto plus = [&](Params extra, const Params& from) {
        extra.insert(from.begin(), from.end());
        return extra;
    };
    struct Case {
        bool inverse;
        OrderRequest request;
        Params sent;
    };
    // Quantities are cut down to whole contracts: 0.00456 at 0.0001 is 45.6 contracts and sends
    // 0.0045, and 2.7 or 5.9 inverse contracts send 2 or 5. Market rows carry a price in the
    // request but expect none in the query. In hedge mode the position side follows from side and
    // reduce_only together: an opening buy and a reducing sell act on LONG, an opening sell and a
    // reducing buy on SHORT.
    const std::vector<Case> cases = {
        // On BTC_USDT (contract size 0.0001) a limit order of 0.00123 sends 0.0012.
        {false, with_id,
         plus({{"newClientOrderId", "c1"},
               {"price", "30000"},
               {"quantity", "0.0012"},
               {"side", "Buy"},
               {"timeInForce", "GTC"},
               {"type", "Limit"}},
              base)},
        {false, on(false, OrderType::market(), OrderSide::Sell, 0.00456, 30000),
         plus({{"quantity", "0.0045"}, {"side", "Sell"}, {"type", "Market"}}, base)},
        {false, post_only,
         plus({{"price", "30000"},
               {"quantity", "0.001"},
               {"side", "Sell"},
               {"timeInForce", "PostOnly"},
               {"type", "Limit"}},
              base)},
        {false, on(false, OrderType::limit_maker(), OrderSide::Buy, 0.001, 30000),
         plus({{"price", "30000"},
               {"quantity", "0.001"},
               {"side", "Buy"},
               {"timeInForce", "PostOnly"},
               {"type", "Limit"}},
              base)},
        // A stop sends its quantity and no "closePosition", unless the caller's extra asks for one.
        {false, on(false, stop_up, OrderSide::Buy, 0.001, 30000),
         plus({{"quantity", "0.001"}, {"side", "Buy"}, {"stopPrice", "31000"}, {"type", "StopMarket"}}, base)},
        {false, with(on(false, stop_up, OrderSide::Sell, 0.001, 30000), false, true),
         plus({{"quantity", "0.001"},
               {"reduceOnly", "true"},
               {"side", "Sell"},
               {"stopPrice", "31000"},
               {"type", "StopMarket"}},
              base)},
        {false, on(false, stop_up, OrderSide::Buy, 0.001, 30000, ExtraParams{{"closePosition", "true"}}),
         plus({{"closePosition", "true"}, {"side", "Buy"}, {"stopPrice", "31000"}, {"type", "StopMarket"}}, base)},
        // An extra "stopPrice" wins on a stop order; the placement sends no key its table does not name (the unified
        // client refuses those).
        {false,
         on(false, OrderType::stop_limit(Direction::Down, 29000), OrderSide::Sell, 0.001, 28900,
            ExtraParams{{"stopPrice", "29500"}, {"goodTillDate", "1"}, {"workingType", "MARK_PRICE"}}),
         plus({{"price", "28900"},
               {"quantity", "0.001"},
               {"side", "Sell"},
               {"stopPrice", "29500"},
               {"type", "StopLimit"},
               {"workingType", "MARK_PRICE"}},
              base)},
        // Hedge mode: the side of the position the order acts on, never "reduceOnly".
        {false,
         with(on(false, OrderType::market(), OrderSide::Buy, 0.001, 30000), true, false),
         {{"positionSide", "LONG"}, {"quantity", "0.001"}, {"side", "Buy"}, {"symbol", "BTCUSDT"}, {"type", "Market"}}},
        {false,
         with(on(false, OrderType::market(), OrderSide::Sell, 0.001, 30000), true, true),
         {{"positionSide", "LONG"},
          {"quantity", "0.001"},
          {"side", "Sell"},
          {"symbol", "BTCUSDT"},
          {"type", "Market"}}},
        {false,
         with(on(false, OrderType::market(), OrderSide::Sell, 0.001, 30000), true, false),
         {{"positionSide", "SHORT"},
          {"quantity", "0.001"},
          {"side", "Sell"},
          {"symbol", "BTCUSDT"},
          {"type", "Market"}}},
        {false,
         with(on(false, OrderType::market(), OrderSide::Buy, 0.001, 30000), true, true),
         {{"positionSide", "SHORT"},
          {"quantity", "0.001"},
          {"side", "Buy"},
          {"symbol", "BTCUSDT"},
          {"type", "Market"}}},
        // BTC_USD: contract size 100, so whole contracts.
        {true,
         on(true, OrderType::market(), OrderSide::Buy, 2.7, 30000),
         {{"positionSide", "BOTH"}, {"quantity", "2"}, {"side", "Buy"}, {"symbol", "BTCUSD"}, {"type", "Market"}}},
        {true,
         on(true, OrderType::limit(), OrderSide::Sell, 5.9, 30000.15),
         {{"positionSide", "BOTH"},
          {"price", "30000.15"},
          {"quantity", "5"},
          {"side", "Sell"},
          {"symbol", "BTCUSD"},
          {"timeInForce", "GTC"},
          {"type", "Limit"}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // The clients are of two types, so each branch calls its own one and hands on just the
        // exchange for the shared check below.
        std::optional<Exchange> placed;
        if (c.inverse) {
            auto order = run([&] { return inverse->place_order(c.request); });
            ASSERT_TRUE(order) << order.error().message();
            placed = order->exchange;
        } else {
            auto order = run([&] { return linear->place_order(c.request); });
            ASSERT_TRUE(order) << order.error().message();
            placed = order->exchange;
        }
        EXPECT_EQ(placed, c.inverse ? exchanges::MexcInverse : exchanges::MexcLinear);
        const auto request = mexc.requests("/fapi/v1/order").back();
        // Compares the whole map, so a parameter the table does not expect fails the row just as a
        // missing one does.
        EXPECT_EQ(params_of(request), c.sent);
        const auto names = names_of(request);
        // The signature is appended after the sorted parameters, so the last name is left out of
        // the order check and tested by itself on the next line but one.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end() - 1));
        EXPECT_EQ(names.back(), "signature");
    }
    EXPECT_EQ(mexc.refused_requests(), 0u);
}

// A linear contract whose minimum volume is five contracts of 0.01 ETH: the contract list serves it beside the
// recorded ones.
void list_eth_usdt(support::MexcStandIn& mexc) {
    // Starts from the inverse BTC_USD contract and overwrites five members; the others, such as
    // the maximum volume, stay as they are in that contract.
    std::string contract = support::mexc_btc_usd_contract;
    const std::pair<std::string_view, std::string_view> members[] = {{"symbol", R"("ETH_USDT")"},
                                                                     {"baseCoin", R"("ETH")"},
                                                                     {"quoteCoin", R"("USDT")"},
                                                                     {"contractSize", "0.01"},
                                                                     {"minVol", "5"}};
    // Each pass edits the result of the pass before, so all five changes end up in one text.
    for (const auto& [member, value] : members) contract = support::with_member(contract, {member}, value);
    auto contracts = support::read_fixture("mexc/futures/market/contract-detail.response.json");
    ASSERT_TRUE(contracts);
    // Adds BTC_USD and then ETH_USDT just before the last closing bracket, which has to be the one
    // that ends the contract list. The leading comma needs at least one contract in the recorded
    // answer.
    contracts->insert(contracts->rfind(']'), "," + std::string(support::mexc_btc_usd_contract) + "," + contract);
    mexc.set_body("GET /api/v1/contract/detail", std::move(*contracts));
}

TEST_F(MexcFuturesClientTest, CheckFailureToMessageTable) {
    // Has to come before the builds: the clients take their contracts from the list served then,
    // and ETH_USDT would be unknown to the quantity checks otherwise.
    list_eth_usdt(mexc);
    auto linear = build<Linear>();
    auto inverse = build<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // Makes a linear limit buy and moves it to ETH/USDT, where one contract is 0.01 ETH and the
    // least order is five contracts, or 0.05 ETH.
    const auto eth = [&](double qty, double price) {
        OrderRequest r = on(false, OrderType::limit(), OrderSide::Buy, qty, price);
        r.currency_pair = CurrencyPair("ETH", "USDT");
        return r;
    };
    OrderRequest unknown = on(false, OrderType::limit(), OrderSide::Buy, 1, 100);
    unknown.currency_pair = CurrencyPair("BTC", "XYZ");
    // The bounds of BTC_USDT in coins. The lower one is a single contract of 0.0001 BTC.
    const std::string linear_bound = ", quantity must be within: 0.0001 and: 500";
    struct Case {
        bool inverse;
        OrderRequest request;
        std::string message;
    };
    // Each row is refused for one reason. NaN needs its row because any ordered comparison with it
    // is false, so a check that only asks whether the quantity is below the minimum or above the
    // maximum would let it pass. For ETH the bounds are volumes times contract size: 5 × 0.01 =
    // 0.05 and 100000 × 0.01 = 1000, and a price of 1e9 does not help 0.0499 past them.
    const std::vector<Case> cases = {
        {false, unknown, R"(This currency pair is invalid: CurrencyPair { base: "BTC", quote: "XYZ" })"},
        // The bound is the contract size (0.0001), not the price unit (0.5): 0.3 passes, 0.00005 does not.
        {false, on(false, OrderType::limit(), OrderSide::Buy, 0.00005, 30000),
         "The quantity is invalid: 0.00005" + linear_bound},
        {false, on(false, OrderType::limit(), OrderSide::Buy, std::numeric_limits<double>::quiet_NaN(), 30000),
         "The quantity is invalid: NaN" + linear_bound},
        {false, on(false, OrderType::limit(), OrderSide::Buy, 1e30, 30000),
         "The quantity is invalid: 1000000000000000000000000000000" + linear_bound},
        // Linear: the volumes count contracts, in coins they bound the quantity whatever the price (0.03 ETH at
        // 3000 is 90 USDT, but three contracts of the minimum five; 0.0499 is four).
        {false, eth(0.03, 3000), "The quantity is invalid: 0.03, quantity must be within: 0.05 and: 1000"},
        {false, eth(0.0499, 1e9), "The quantity is invalid: 0.0499, quantity must be within: 0.05 and: 1000"},
        // The inverse market writes its numbers in their debug form.
        {true, on(true, OrderType::limit(), OrderSide::Buy, 0.5, 30000),
         "The quantity is invalid: 0.5, quantity must be within: 1.0 and: 100000.0"},
        {false, on(false, OrderType::block_trade(), OrderSide::Buy, 1, 30000), "Invalid order type: BlockTrade"},
        {true, on(true, OrderType::block_trade_limit(), OrderSide::Buy, 1, 30000),
         "Invalid order type: BlockTradeLimit"},
        {false,
         with(on(false, OrderType::stop_market(Direction::Down, 29000), OrderSide::Sell, 0.3, 30000,
                 ExtraParams{{"closePosition", "true"}}),
              false, true),
         "closePosition \"true\" closes the whole position and cannot be combined with reduce_only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto placed = c.inverse ? run([&] { return inverse->place_order(c.request); })
                                : run([&] { return linear->place_order(c.request); });
        ASSERT_FALSE(placed);
        // The full text is compared, which also fixes how each market writes numbers: 1.0 on the
        // inverse market, 1000 without a decimal point on the linear one.
        EXPECT_EQ(placed.error().message(), c.message);
    }
    // Shows that every refusal above happened before a placement was sent. It has to stand ahead
    // of the accepted orders below, which do reach this route.
    EXPECT_TRUE(mexc.requests("/fapi/v1/order").empty());
    EXPECT_TRUE(run([&] { return linear->place_order(on(false, OrderType::limit(), OrderSide::Buy, 0.3, 30000)); }));
    // Five contracts pass at any price, and a market order, priced 0, is placed.
    EXPECT_TRUE(run([&] { return linear->place_order(eth(0.05, 1)); }));
    // The price of 0 must not count against a market order; 0.3 BTC lies well within 0.0001 and
    // 500.
    EXPECT_TRUE(run([&] { return linear->place_order(on(false, OrderType::market(), OrderSide::Buy, 0.3, 0)); }));
    // Inverse: the quantity counts contracts, so two contracts pass the minimum volume of one at any price, a market
    // order priced 0 included (quantity × price was compared with the count of contracts).
    for (const OrderRequest& request : {on(true, OrderType::limit(), OrderSide::Buy, 2, 0.25),
                                        on(true, OrderType::market(), OrderSide::Sell, 2, 0)}) {
        auto placed = run([&] { return inverse->place_order(request); });
        EXPECT_TRUE(placed) << placed.error().message();
    }
    // Three linear and two inverse orders were accepted; the refused rows add nothing to the
    // count.
    EXPECT_EQ(mexc.requests("/fapi/v1/order").size(), 5u);
}

TEST_F(MexcFuturesClientTest, ContractLookupUnderBothSpellings) {
    auto client = build<Linear>();
    ASSERT_TRUE(client);
    // The contract's own name and the same name without its underscore both find it. A dash is
    // neither spelling, and ETHUSDT has no contract in the list this test serves.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"BTC_USDT", "BTC_USDT"}, {"BTCUSDT", "BTC_USDT"}, {"BTC_USD", "BTC_USD"},
        {"BTCUSD", "BTC_USD"},    {"BTC-USDT", ""},        {"ETHUSDT", ""},
    };
    for (const auto& [symbol, contract] : cases) {
        // The lookup gives a pointer that is null when no contract matches, so it is tested before
        // the symbol is read.
        const auto* found = client->find_contract(symbol);
        EXPECT_EQ(found ? found->symbol : "", contract) << symbol;
    }
    auto one = client->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(one && one->size() == 1 && one->contains("BTC_USDT"));
    // The exchange comes from the client that was asked; the contract records themselves are
    // shared by both markets.
    EXPECT_EQ(one->at("BTC_USDT").exchange, exchanges::MexcLinear);
    EXPECT_EQ(client->find_symbol_info(CurrencyPair("ETH", "USDT")).error().message(),
              "Unable to find symbol info for ETH_USDT");
    // Without a pair the whole table comes back. It is not split by market: the linear client also
    // holds BTC_USD, as the lookups above show.
    EXPECT_EQ(client->find_symbol_info(std::nullopt)->size(), 2u);
}

TEST_F(MexcFuturesClientTest, PositionsConvertAgainstTheirContract) {
    auto client = build<Linear>();
    ASSERT_TRUE(client);
    // A template for one position. The three upper-case words are placeholders, and find is
    // case-sensitive, so keys such as "marginType" and "isolatedMargin" are not mistaken for them.
    const std::string row =
        R"({"entryPrice":"30000","marginType":"MARGIN","isAutoAddMargin":"false","isolatedMargin":"0",)"
        R"("leverage":"10","liquidationPrice":"0","markPrice":"30100","maxNotionalValue":"1000000",)"
        R"("positionAmt":"AMOUNT","symbol":"SYMBOL","unRealizedProfit":"1","positionSide":"BOTH","updateTime":1})";
    // Fills a copy of the template. Each placeholder is six characters long, hence the 6 in every
    // replace; a placeholder of another length would need its own number.
    const auto position = [&](std::string symbol, std::string amount, std::string margin) {
        std::string out = row;
        out.replace(out.find("SYMBOL"), 6, symbol);
        out.replace(out.find("AMOUNT"), 6, amount);
        out.replace(out.find("MARGIN"), 6, margin);
        return out;
    };
    // The recorded BTCUSDT row (amount 0) converts; the zero-amount XRPUSDT row is left out.
    auto recorded = run([&] { return client->get_open_positions(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(recorded) << recorded.error().message();
    ASSERT_EQ(recorded->size(), 1u);
    EXPECT_EQ(recorded->front().symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(recorded->front().exchange, exchanges::MexcLinear);
    // The pair goes out as a symbol without an underscore, although the contract it is matched
    // with is named BTC_USDT.
    EXPECT_EQ(params_of(mexc.requests("/fapi/v2/positionRisk").back()), (Params{{"symbol", "BTCUSDT"}}));

    // With position side BOTH the sign of the amount decides: -0.5 becomes a one-way short of
    // quantity 0.5. NaN is neither above nor below zero, so no side can be found. A single
    // unreadable row fails the whole call instead of being left out.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[" + position("BTCUSDT", "-0.5", "cross") + "]", ""},
        {"[" + position("ETHUSDT", "1", "cross") + "]", "Symbol ETHUSDT not found"},
        {"[" + position("BTCUSDT", "NaN", "cross") + "]", "Unable to determine position side"},
        {"[" + position("BTCUSDT", "1", "crossed") + "]", "Unknown margin type: crossed"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        mexc.set_body("GET /fapi/v2/positionRisk", body);
        auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
        if (message.empty()) {
            ASSERT_TRUE(positions && positions->size() == 1) << positions.error().message();
            EXPECT_EQ(positions->front().position_side, PositionSide::OneWayShort);
            EXPECT_EQ(positions->front().quantity, 0.5);
        } else {
            ASSERT_FALSE(positions);
            EXPECT_EQ(positions.error().message(), message);
        }
    }

    // A contract listed since a client was built: its position (named ETHUSDT, the contract ETH_USDT) asks the
    // contract list again once, and reads.
    auto before_listing = build<Linear>();
    ASSERT_TRUE(before_listing);
    // Changes the list only after the client was built, so the client's own contracts still lack
    // ETH_USDT when the position arrives.
    list_eth_usdt(mexc);
    mexc.set_body("GET /fapi/v2/positionRisk", "[" + position("ETHUSDT", "1", "cross") + "]");
    // Taken after the build, so a contract request made while building is not counted with the one
    // the position causes.
    const auto asked = mexc.requests("/api/v1/contract/detail").size();
    auto listed = run([&] { return before_listing->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(listed) << listed.error().message();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().symbol, CurrencyPair("ETH", "USDT"));
    // One more request than before: the second look goes to the exchange, not to the cached text,
    // which would still lack the new contract.
    EXPECT_EQ(mexc.requests("/api/v1/contract/detail").size(), asked + 1);
}

TEST_F(MexcFuturesClientTest, CancelsOpenOrdersBalancesAndDepth) {
    auto client = build<Inverse>();
    ASSERT_TRUE(client);
    // A USDT pair on the inverse client: these calls write the symbol from the pair they are
    // given, without checking that it belongs to the market.
    const CurrencyPair pair("BTC", "USDT");
    auto cancelled = run([&] {
        return client->cancel_order(CancelOrderRequest{pair, ExchangeOrderId("283194212"), ExtraParams{{"a", "b"}}});
    });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange, exchanges::MexcInverse);
    // The extra parameter a=b was given to the cancel but is not sent. The same holds for the
    // extras of cancel_all_orders and get_open_orders below.
    EXPECT_EQ(params_of(mexc.requests("/fapi/v1/order").back()),
              (Params{{"orderId", "283194212"}, {"symbol", "BTCUSDT"}}));
    auto by_client = run([&] { return client->cancel_order(CancelOrderRequest{pair, ClientOrderId("c9"), {}}); });
    ASSERT_TRUE(by_client);
    // An exchange id travels as orderId, a client id as origClientOrderId, and just one of them is
    // sent.
    EXPECT_EQ(params_of(mexc.requests("/fapi/v1/order").back()),
              (Params{{"origClientOrderId", "c9"}, {"symbol", "BTCUSDT"}}));
    // A cancel by client id still needs its pair; without one the call returns this error.
    EXPECT_EQ(run([&] {
                  return client->cancel_order(CancelOrderRequest{std::nullopt, ClientOrderId("c9"), {}});
              })
                  .error()
                  .message(),
              "Symbol is required!");

    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, ExtraParams{{"a", "b"}}); }));
    EXPECT_EQ(params_of(mexc.requests("/fapi/v1/allOpenOrders").back()), (Params{{"symbol", "BTCUSDT"}}));

    auto open = run([&] { return client->get_open_orders(pair, ExtraParams{{"limit", "5"}}); });
    ASSERT_TRUE(open && open->size() == 2) << open.error().message();
    // The second recorded order is a stop, which shows that the order type is read for each row
    // and not assumed to be a limit.
    EXPECT_EQ((*open)[1].order_type->kind, OrderTypeKind::StopMarket);
    EXPECT_EQ((*open)[1].exchange, exchanges::MexcInverse);
    EXPECT_EQ(params_of(mexc.requests("/fapi/v1/openOrders").back()), (Params{{"symbol", "BTCUSDT"}}));

    auto balances = run([&] { return client->get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances && !balances->empty()) << balances.error().message();
    // The caller asked for BTC and the first balance is USDT, so the coin list does not filter the
    // answer. It is not sent either, as the empty parameters below show.
    EXPECT_EQ(balances->front().coin, "USDT");
    EXPECT_EQ(balances->front().exchange, exchanges::MexcInverse);
    EXPECT_FALSE(balances->front().initial_margin);
    EXPECT_TRUE(params_of(mexc.requests("/fapi/v2/account").back()).empty());

    auto book = run([&] { return client->get_order_book_snapshot(pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().message();
    EXPECT_EQ(book->exchange, exchanges::MexcInverse);
    const auto depth = mexc.requests("/fapi/v1/depth").back();
    // The depth request names the contract with its underscore, unlike the order calls, and asks
    // for 20 levels when the caller gives no limit. The full query is compared, so it carries no
    // signature.
    EXPECT_EQ(query_map(depth), (Params{{"limit", "20"}, {"symbol", "BTC_USDT"}}));
    EXPECT_EQ(mexc.refused_requests(), 0u);
}

TEST_F(MexcFuturesClientTest, UnreadableAnswersInEachMarketsTextForm) {
    auto linear = build<Linear>();
    auto inverse = build<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // Both bodies are valid JSON of the wrong shape: an empty list where one order is expected,
    // and an object where a list of positions is. Reading fails at the shape and not at the
    // syntax.
    mexc.set_body("POST /fapi/v1/order", "[]");
    mexc.set_body("GET /fapi/v2/positionRisk", "{}");
    // The quantity has to pass the client's own checks, or the order would be refused before the
    // unreadable answer is fetched.
    const OrderRequest request = on(false, OrderType::market(), OrderSide::Buy, 0.3, 30000);
    OrderRequest inverse_request = request;
    inverse_request.currency_pair = CurrencyPair("BTC", "USD");
    // The inverse market counts contracts and takes no less than one, so 0.3 would be refused
    // there; 3 passes.
    inverse_request.quantity = 3;
    // The calls run while the table is being built, so the bodies must be set above it. Both
    // markets report the same reading error for an order, but the linear client appends the
    // position in words and the inverse one writes the error in its debug form.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {run([&] { return linear->place_order(request); }).error().message(),
         "Unable to parse order: invalid length 0, expected struct CreateOrderResult with 21 elements at line 1 "
         "column 2"},
        {run([&] { return inverse->place_order(inverse_request); }).error().message(),
         "Unable to parse order: Error(\"invalid length 0, expected struct CreateOrderResult with 21 elements\", "
         "line: 1, column: 2)"},
        {run([&] { return linear->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
         "Unable to parse positions: invalid type: map, expected a sequence at line 1 column 0"},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_NE(message.find("ParsingError"), std::string::npos) << message;
        EXPECT_NE(message.find(text), std::string::npos) << message;
    }
}

// What each failing answer of each operation becomes; the route answers normally again afterwards.
TEST_F(MexcFuturesClientTest, FailingAnswersThroughTheErrorHook) {
    auto client = build<Linear>();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");
    // The calls return results of different types. This reduces each to its error, or to nothing
    // on success, so that all of them fit one function type in the map below.
    const auto failure = [](auto result) -> std::optional<GeneralError> {
        if (result) return std::nullopt;
        return result.error();
    };
    // The keys are the same route texts that the cases pass to fail_once, so one string both picks
    // the call and sets its failure. A case with a route missing here makes at() throw.
    const std::map<std::string, std::function<std::optional<GeneralError>()>> calls = {
        {"POST /fapi/v1/order",
         [&] {
             return failure(
                 run([&] { return client->place_order(on(false, OrderType::limit(), OrderSide::Buy, 1, 30000)); }));
         }},
        {"DELETE /fapi/v1/order",
         [&] {
             return failure(run([&] {
                 return client->cancel_order(CancelOrderRequest{pair, ExchangeOrderId("1"), {}});
             }));
         }},
        {"DELETE /fapi/v1/allOpenOrders",
         [&] { return failure(run([&] { return client->cancel_all_orders(pair, std::nullopt); })); }},
        {"GET /fapi/v1/openOrders",
         [&] { return failure(run([&] { return client->get_open_orders(pair, std::nullopt); })); }},
        {"GET /fapi/v2/positionRisk",
         [&] { return failure(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); })); }},
        {"GET /fapi/v2/account",
         [&] { return failure(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); })); }},
    };
    struct Case {
        std::string route;
        unsigned status;
        std::string body;
        ExchangeErrorKind kind;
        // Holds a value only when the body gave an error code; a failure typed by the HTTP status
        // or by reading leaves it empty.
        std::optional<std::int64_t> code;
        std::string message_start;
    };
    // A status of 200 is not enough for success: a body such as code -2019 is still an error,
    // typed by that code. Codes 0 and 200 are not errors, so those bodies go on to be read as
    // orders and fail there. Without a code the status decides: 401 is authentication, 429 a rate
    // limit, 503 an unavailable service, and 500 stays unknown with its body quoted in the
    // message.
    const std::vector<Case> cases = {
        {"POST /fapi/v1/order", 200, R"({"code":-2019,"msg":"Margin is insufficient."})",
         ExchangeErrorKind::InsufficientFunds, -2019, "Margin is insufficient."},
        {"POST /fapi/v1/order", 400, R"({"code":-1111,"msg":"Precision is over the maximum."})",
         ExchangeErrorKind::InvalidOrder, -1111, "Precision is over the maximum."},
        // MEXC's own code, typed by the codes the market's row gives its client.
        {"POST /fapi/v1/order", 200, R"({"code":2005,"msg":"Balance insufficient"})",
         ExchangeErrorKind::InsufficientFunds, 2005, "Balance insufficient"},
        // A success code is no order: the answer does not read.
        {"POST /fapi/v1/order",
         200,
         R"({"code":0,"msg":"success"})",
         ExchangeErrorKind::ParsingError,
         {},
         "Unable to parse order: missing field `client_order_id`"},
        {"DELETE /fapi/v1/order", 400, R"({"code":-2011,"msg":"Unknown order sent."})",
         ExchangeErrorKind::OrderNotFound, -2011, "Unknown order sent."},
        {"DELETE /fapi/v1/order", 200, "{}", ExchangeErrorKind::ParsingError, {}, "Unable to parse order: "},
        {"DELETE /fapi/v1/allOpenOrders", 200, R"({"code":-1003,"msg":"slow down"})", ExchangeErrorKind::RateLimit,
         -1003, "slow down"},
        {"DELETE /fapi/v1/allOpenOrders", 401, "bad key", ExchangeErrorKind::Authentication, {}, "bad key"},
        {"GET /fapi/v1/openOrders",
         200,
         R"({"code":200,"msg":"done"})",
         ExchangeErrorKind::ParsingError,
         {},
         "Unable to parse order: "},
        {"GET /fapi/v1/openOrders", 503, "down", ExchangeErrorKind::ServiceUnavailable, {}, "down"},
        {"GET /fapi/v2/positionRisk", 429, "", ExchangeErrorKind::RateLimit, {}, ""},
        {"GET /fapi/v2/positionRisk",
         500,
         "<html>oops</html>",
         ExchangeErrorKind::Unknown,
         {},
         "status 500, content: <html>oops</html>"},
        {"GET /fapi/v2/account", 200, R"({"code":-2015,"msg":"Invalid API-key."})", ExchangeErrorKind::Authentication,
         -2015, "Invalid API-key."},
        {"GET /fapi/v2/account", 200, "[]", ExchangeErrorKind::ParsingError, {}, "Unable to parse order: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route + " " + std::to_string(c.status) + " " + c.body);
        // Set directly before the one call that uses it up, so no failure is left over for the
        // next case.
        mexc.fail_once(c.route, c.status, c.body);
        const auto failed = calls.at(c.route)();
        ASSERT_TRUE(failed);
        // Gives null when the error is of another kind, hence the fatal check before its members
        // are read.
        const auto* error = failed->find<ExchangeError>();
        ASSERT_NE(error, nullptr) << failed->message();
        EXPECT_EQ(error->kind(), c.kind) << error->message;
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->message.rfind(c.message_start, 0), 0u) << error->message;
    }
    // Runs each operation once more with no failure set. A success here shows that the failures
    // were used up and that the client works on after them.
    for (const auto& [route, call] : calls) EXPECT_FALSE(call()) << route;
}

TEST_F(MexcFuturesClientTest, LogsHoldNeitherSecretNorSignature) {
    // Starts before the client is built, so anything logged during construction is captured and
    // searched too.
    platform::log::ScopedCapture capture;
    auto client = build<Linear>();
    ASSERT_TRUE(client);
    ASSERT_TRUE(run([&] { return client->place_order(on(false, OrderType::limit(), OrderSide::Buy, 0.3, 30000)); }));
    ASSERT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
    const std::string log = capture.sink().dump();
    // This check and the next prove that the requests and answers were logged at all; with an
    // empty log the searches for the secret and the signatures below would pass without showing
    // anything.
    EXPECT_NE(log.find("/fapi/v1/order?"), std::string::npos);  // the placement's address, its signature masked
    EXPECT_NE(log.find("Raw response from [get_account_balance]"), std::string::npos);
    EXPECT_EQ(log.find("test-secret-value"), std::string::npos);
    for (const auto& request : mexc.requests()) {
        // Requests without a signature, such as the contract list, give an empty text here. They
        // have to be skipped, because find reports an empty text at position 0 and the check would
        // fail.
        const std::string signature = query_map(request)["signature"];
        if (!signature.empty()) {
            EXPECT_EQ(log.find(signature), std::string::npos);
        }
    }
}

TEST_F(MexcFuturesClientTest, BothMarketsShareOneContractRequest) {
    // A cached text that does not read is fetched again and replaced.
    ASSERT_TRUE(cache->set("contract.mexc.com_symbol_info", R"({"code":0,"success":true})"));
    // The first build finds the unreadable text, asks the exchange and stores the answer; the
    // second reads that stored text. This order is why a single request is expected for two
    // clients.
    ASSERT_TRUE(build<Linear>());
    ASSERT_TRUE(build<Inverse>());
    const auto requests = mexc.requests("/api/v1/contract/detail");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().target, "/api/v1/contract/detail");
    // Kept under the futures host's key, as the contract records' own names.
    const auto text = cache->get("contract.mexc.com_symbol_info");
    // Two layers are tested: the cache read itself can fail, and it can succeed without finding
    // the key.
    ASSERT_TRUE(text && *text);
    // The name with an underscore is the record's own, so the text was written from the records
    // and is not the exchange's answer, which spells it contractSize.
    EXPECT_NE((*text)->find("\"contract_size\":0.0001"), std::string::npos);
}

}  // namespace
}  // namespace futures_client_test
