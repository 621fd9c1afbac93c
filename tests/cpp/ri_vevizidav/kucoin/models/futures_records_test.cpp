// KuCoin's futures records on the recorded bodies: what each reads, what a left-out field reads as, and the unified
// forms of both futures markets. What each record requires: required_members_test.cpp.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/futures_conversion.h"
#include "ri_vevizidav/kucoin/models/order.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/unified_order.h"

namespace models_futures_records_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::kucoin::models;
using namespace ri_vevizidav::kucoin::models::futures;
// Named outright: the spot records, whose headers may share a unit with this file, have records of these names too.
using ri_vevizidav::kucoin::models::CancelledOrderIds;
using ri_vevizidav::kucoin::models::futures::CancelOrderResult;
using ri_vevizidav::kucoin::models::futures::ClientOidCancelResult;
using ri_vevizidav::kucoin::models::futures::CreateOrderResult;
using ri_vevizidav::kucoin::models::futures::GetBalanceResult;
using ri_vevizidav::kucoin::models::futures::GetOrderResult;
using ri_vevizidav::kucoin::models::futures::GetOrderResultData;
using ri_vevizidav::kucoin::models::futures::SymbolInfoResult;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::OrderSide;
using zq_core::domain::TimeInForce;

// A parse failure is recorded as a non-fatal failure and a default-constructed T comes back, so T
// must be default constructible and the caller runs on with an empty record. That is why the tests
// assert a list's size before they index into it.
template <class T>
T read(std::string_view text) {
    auto value = json::from_str<T>(text);
    EXPECT_TRUE(value) << value.error().display();
    return value ? std::move(*value) : T{};
}

TEST(KucoinFuturesRecords, ContractsReadWhatKucoinSendsAndConvertPerMarket) {
    KN_LOAD_FIXTURE(text, "kucoin/futures/market/contracts-active.response.json");
    const SymbolInfoList list = read<SymbolInfoList>(*text);
    // Fatal on purpose: the next line binds a reference to element 0, which an empty list does not
    // have.
    ASSERT_EQ(list.result.size(), 1u);
    const SymbolInfoResult& xbt = list.result[0];
    EXPECT_EQ(xbt.symbol, "XBTUSDTM");
    EXPECT_EQ(xbt.contact_type, "FFWCSX");
    EXPECT_FALSE(xbt.expire_date);
    EXPECT_FALSE(xbt.settlement_fee);
    EXPECT_EQ(xbt.next_funding_rate_time, 17752926u);
    EXPECT_EQ(xbt.source_exchanges.size(), 6u);
    EXPECT_EQ(xbt.max_leverage, 125u);

    // A contract short of fields the markets do not act on still reads: they are empty, zero or none.
    const auto sparse = read<SymbolInfoResult>(
        R"({"symbol":"XBTUSDM","baseCurrency":"XBT","quoteCurrency":"USD","settleCurrency":"XBT","multiplier":-1,)"
        R"("lotSize":1,"tickSize":0.5,"maxOrderQty":1000000,"isInverse":true})");
    // A left-out low_price reads as 0, so once read it can't be told from a zero that KuCoin sent.
    EXPECT_EQ(sparse.low_price, 0);
    EXPECT_FALSE(sparse.fair_method);
    EXPECT_FALSE(sparse.mark_price);

    // What one market should make of the contract: the units go in, the pair and the quantity
    // bounds come out. Both rows convert the same recorded contract, so any difference between
    // them comes from the units alone.
    struct Case {
        ContractUnits units;
        CurrencyPair pair;
        double min_qty;
        double max_qty;
    };
    // The flag decides whether lots are turned into coin. The contract allows 1 to 1000000 lots at
    // a multiplier of 0.001: with true the bounds become 1 * 0.001 = 0.001 and 1000000 * 0.001 =
    // 1000, with false they stay in lots.
    const Case cases[] = {
        {{exchanges::KucoinLinear, true}, CurrencyPair("BTC", "USDT"), 0.001, 1000},
        {{exchanges::KucoinInverse, false}, CurrencyPair("BTC", "USDT"), 1, 1000000},  // XBT named BTC on both
    };
    for (const Case& c : cases) {
        const auto unified = to_unified_symbol_info(list.result, c.units);
        // The conversion can fail as a whole, so its result is checked before it is dereferenced.
        ASSERT_TRUE(unified);
        // The map is keyed by KuCoin's own contract name, not by the unified pair, which keeps
        // XBTUSDTM here although the pair says BTC.
        const auto& info = unified->at("XBTUSDTM");
        EXPECT_EQ(info.symbol, c.pair);
        EXPECT_EQ(info.exchange, c.units.exchange);
        EXPECT_DOUBLE_EQ(info.min_qty, c.min_qty);
        EXPECT_DOUBLE_EQ(info.max_qty, c.max_qty);
        // The amount bounds are the same in both rows: the multiplier scales quantities only.
        EXPECT_DOUBLE_EQ(info.min_amount, 1);
        EXPECT_DOUBLE_EQ(info.max_amount, 1000000);
        // Reported for both markets, also where the quantities above stay in lots.
        EXPECT_EQ(info.quanto_multiplier, 0.001);
    }
}

TEST(KucoinFuturesRecords, OrdersBalancesAndCancellationsConvert) {
    KN_LOAD_FIXTURE(orders, "kucoin/futures/order/order-list.response.json");
    auto page = read<Response<GetOrderResultData>>(*orders);
    ASSERT_EQ(page.result.items.size(), 1u);
    // A copy, because the loop below overwrites its fill fields while the rest stays as recorded.
    GetOrderResult item = page.result.items[0];
    EXPECT_EQ(item.visible_size, "0");  // a number where a text was expected
    EXPECT_EQ(item.order_time, 1727692804808418000u);
    EXPECT_FALSE(item.stop_price);
    // What it has filled: "dealSize" lots, like "size", for "dealValue".
    struct Case {
        // The size of one lot in the unit the unified order uses: 10 lots at 0.001 are 0.01, at 1
        // they stay 10.
        double lot_quantity;
        // When false, the unified order leaves is_reduce_only empty instead of saying false, so
        // "not told" stays distinct from "not reduce-only".
        bool reduce_only_reported;
        std::uint64_t deal_size;
        double quantity;
        double filled;
    };
    // The third row has a fill: 4 lots * 0.001 = 0.004. In the other two nothing has filled, and
    // the filled quantity is then a present 0, not an absent value.
    for (const Case c : {Case{0.001, true, 0, 0.01, 0}, Case{1, false, 0, 10, 0}, Case{0.001, true, 4, 0.01, 0.004}}) {
        item.deal_size = c.deal_size;
        item.deal_value = c.deal_size == 0 ? 0.0 : 2.0;
        const auto order = to_unified_order(item, c.lot_quantity, c.reduce_only_reported, exchanges::KucoinLinear);
        EXPECT_DOUBLE_EQ(*order.quantity, c.quantity);  // "size" 10 lots
        EXPECT_DOUBLE_EQ(*order.filled_quantity, c.filled);
        // The value passes through unscaled: 2.0 stays 2.0 in the third row, where the quantity
        // beside it is multiplied by 0.001.
        EXPECT_EQ(order.filled_value, item.deal_value);
        EXPECT_EQ(order.is_reduce_only.has_value(), c.reduce_only_reported);
        EXPECT_EQ(order.client_order_id.value, "5a80bd847f1811ef8a7faa665a37b3d7");
        EXPECT_EQ(order.side, OrderSide::Buy);
        EXPECT_EQ(order.time_in_force, TimeInForce::GTC);
        EXPECT_EQ(order.price, 0.05);
    }

    KN_LOAD_FIXTURE(account, "kucoin/account/account-futures.response.json");
    const auto overview = read<Response<GetBalanceResult>>(*account);
    // The exchange is a label given by the caller; it does not alter the coin, which stays USDT
    // under KucoinInverse too.
    const auto balance = to_unified_balance(overview.result, exchanges::KucoinInverse);
    EXPECT_EQ(balance.coin, "USDT");
    EXPECT_EQ(balance.exchange, exchanges::KucoinInverse);
    EXPECT_DOUBLE_EQ(balance.wallet_balance, 371.394298816);
    EXPECT_EQ(balance.margin_balance, 371.394298816);
    EXPECT_DOUBLE_EQ(balance.available_balance, 290.326799096);
    // The unified balance leaves both margins absent here, which a reader must not take for zero.
    EXPECT_FALSE(balance.initial_margin);
    EXPECT_FALSE(balance.maintenance_margin);

    KN_LOAD_FIXTURE(by_id, "kucoin/futures/order/cancel-by-order-id.response.json");
    KN_LOAD_FIXTURE(by_client, "kucoin/futures/order/cancel-by-client-oid.response.json");
    const auto ids = read<Response<CancelledOrderIds>>(*by_id).result.order_id;
    // KuCoin answers with a list of ids, and the unified order takes its one exchange id from that
    // list.
    const auto cancelled = to_unified_order(CancelOrderResult{ids, ""}, exchanges::KucoinLinear);
    EXPECT_EQ(cancelled.exchange_order_id.value, "235303670076489728");
    // orig keeps the record under its own member names, not KuCoin's keys, and writes the client
    // id even when it is empty.
    EXPECT_EQ(json::to_string(cancelled.orig),
              R"({"cancelled_order_ids":["235303670076489728"],"client_order_id":""})");
    // KuCoin's answer to a cancel by client id names no exchange id.
    const auto oid = read<Response<ClientOidCancelResult>>(*by_client).result.client_order_id;
    // With an empty id list the conversion must not reach for a first element; the exchange id
    // comes out as empty text and the client id alone identifies the order.
    const auto by_oid = to_unified_order(CancelOrderResult{{}, oid}, exchanges::KucoinLinear);
    EXPECT_EQ(by_oid.client_order_id.value, "017485b0-2957-4681-8a14-5d46b35aee0d");
    EXPECT_TRUE(by_oid.exchange_order_id.value.empty());

    KN_LOAD_FIXTURE(placed, "kucoin/futures/order/add.response.json");
    EXPECT_EQ(read<Response<CreateOrderResult>>(*placed).result.order_id, "234125150956625920");
}

TEST(KucoinFuturesRecords, AnUntriggeredStopOrderIsTheStopItIs) {
    KN_LOAD_FIXTURE(stops, "kucoin/classic/futures-stop-orders.response.json");
    auto page = read<Response<GetOrderResultData>>(*stops);
    ASSERT_EQ(page.result.items.size(), 1u);
    // A copy again, so that stop_triggered can be switched below and the same order converted a
    // second time.
    GetOrderResult item = page.result.items[0];
    const auto stop = to_unified_order(item, 1, false, exchanges::KucoinInverse);
    // The two prices stay apart: the trigger, 3700, goes into the order type with its direction,
    // while the limit price, 3600, stays in the price field.
    EXPECT_EQ(stop.order_type, zq_core::domain::OrderType::stop_limit(zq_core::domain::Direction::Down, 3700));
    EXPECT_EQ(stop.price, 3600.0);
    // With a lot quantity of 1 the size stays in lots.
    EXPECT_DOUBLE_EQ(*stop.quantity, 20);
    EXPECT_EQ(stop.client_order_id.value, "5ce24c16b210233c36ee321d");
    // Triggered, it rests as the limit order it became.
    item.stop_triggered = true;
    // Only stop_triggered changed between the two conversions, so that flag alone turns the
    // stop-limit into a plain limit order, although the item still carries its stop details.
    EXPECT_EQ(to_unified_order(item, 1, false, exchanges::KucoinInverse).order_type,
              zq_core::domain::OrderType::limit());
}

}  // namespace
}  // namespace models_futures_records_test
