// Gate.io's futures records on the documented answers, and their unified forms.

#include <cmath>

#include <map>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/gateio/models/account_conversion.h"
#include "ri_vevizidav/gateio/models/contract_conversion.h"
#include "ri_vevizidav/gateio/models/order_conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/unified_order.h"

namespace models_models_test {
namespace {

using namespace ri_vevizidav::gateio::models;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::PositionSide;
using zq_core::domain::TimeInForce;
namespace json = platform::json;

// The documented contract list, with sizes as numbers and (the newer copy) as texts.
TEST(GateIoContracts, DocumentedListsConvertToSymbolInformation) {
    for (const char* file :
         {"gateio/futures/contracts.usdt.response.json", "gateio/futures/contracts.usdt.response.truncated.json"}) {
        // Both copies run through the same checks, so the trace is what tells in a failure message
        // which file it came from.
        SCOPED_TRACE(file);
        KN_LOAD_FIXTURE(text, file);
        const auto list = json::from_str<SymbolInfoList>(*text);
        ASSERT_TRUE(list) << list.error().display();
        ASSERT_EQ(list->size(), 1u);
        const SymbolInfoResult& btc = list->front();
        EXPECT_EQ(btc.name, "BTC_USDT");
        EXPECT_EQ(btc.contract_type, "direct");
        EXPECT_EQ(btc.funding_next_apply, 1610035200u);
        // No contract unit is passed, so quantities come out in the base coin, unlike the
        // BTC-settled contracts that are converted with ContractUnit::Contract.
        const auto info = to_unified_symbol_info(btc, exchanges::GateIoLinear);
        ASSERT_TRUE(info) << info.error().message();
        EXPECT_EQ(info->symbol, CurrencyPair("BTC", "USDT"));
        EXPECT_EQ(info->quantity_precision, 4);
        EXPECT_EQ(info->price_precision, 1);
        EXPECT_EQ(info->tick_size, 0.1);  // the contract's own "order_price_round"
        // The contract's size limits times its multiplier: 1 x 0.0001 = 0.0001 BTC, and 1000000 x
        // 0.0001 = 100 BTC. The product isn't exact in binary, hence the tolerant comparison.
        EXPECT_DOUBLE_EQ(info->min_qty, 0.0001);
        EXPECT_DOUBLE_EQ(info->max_qty, 100);
        // The amounts hold the unscaled limits, 1 and 1000000, beside the quantities above that
        // are scaled to coins.
        EXPECT_EQ(info->min_amount, 1);
        EXPECT_EQ(info->max_amount, 1000000);
        EXPECT_EQ(info->quanto_multiplier, 0.0001);
        EXPECT_EQ(info->exchange, exchanges::GateIoLinear);
    }
}

// Covers two steps that orders and symbol information rest on: reading a pair and its steps from a
// contract, and turning a quantity of coins into a whole number of contracts.
TEST(GateIoContracts, NamesStepsAndCounts) {
    struct Row {
        std::string name;
        double multiplier;
        double step;
        std::string outcome;  // "base/quote tick" or the error
    };
    // The name is split at underscores and its case is kept, so "btc_usdt" stays in lower case. Of
    // "A_B_C" the first two parts count and the third is dropped. Without an underscore there is
    // no quote, and the conversion fails. A multiplier of 0 is refused here, where the contract
    // unit would fall back to 1.0, because a quantity in coins can't be counted in contracts of
    // size 0. A negative price step and a NaN multiplier are refused as well, naming the field.
    const Row rows[] = {
        {"ETH_USDT", 0.01, 0.05, "ETH/USDT 0.05"},
        {"btc_usdt", 0.0001, 0.1, "btc/usdt 0.1"},
        {"WBTC_USDT", 0.0001, 0.1, "WBTC/USDT 0.1"},
        {"A_B_C", 1, 1, "A/B 1"},
        {"BTCUSDT", 1, 1, "unable to find quote in symbol"},
        {"", 1, 1, "unable to find quote in symbol"},
        {"X_USDT", 0, 0.1, "Contract X_USDT has an invalid quanto_multiplier: 0.0"},
        {"X_USDT", 1, -0.1, "Contract X_USDT has an invalid order_price_round: -0.1"},
        {"X_USDT", NAN, 0.1, "Contract X_USDT has an invalid quanto_multiplier: NaN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The three members set here are those the rows vary; the size limits keep their defaults,
        // so the conversion has to work without them.
        SymbolInfoResult contract;
        contract.name = row.name;
        contract.quanto_multiplier = row.multiplier;
        contract.order_price_round = row.step;
        const auto info = to_unified_symbol_info(contract, exchanges::GateIoLinear);
        const std::string got =
            info ? info->symbol.base + "/" + info->symbol.quote + " " + platform::text::float_display(info->tick_size)
                 : info.error().message();
        EXPECT_EQ(got, row.outcome);
    }

    struct Count {
        double quantity;
        double multiplier;
        std::string outcome;
    };
    // In doubles 0.3 / 0.1 is 2.9999999999999996, which plain truncation would make 2, so the
    // division has to absorb that error to give 3. A real fraction is still dropped: 0.00025 /
    // 0.0001 is 2.5 and gives 2. Zero, negative and infinite quantities are refused, which also
    // means that the sign of a sell has to be applied after counting. The last row has a valid
    // quantity and fails on the multiplier.
    const Count counts[] = {
        {0.3, 0.1, "3"},
        {0.0001, 0.0001, "1"},
        {0.00025, 0.0001, "2"},
        {-0.3, 0.1, "The quantity is invalid: -0.3"},
        {0, 0.1, "The quantity is invalid: 0.0"},
        {10, 10, "1"},
        {7.5, 0.5, "15"},
        {INFINITY, 0.1, "The quantity is invalid: inf"},
        {1, 0, "Contract BTC_USDT has an invalid quanto_multiplier: 0.0"},
    };
    for (const Count& c : counts) {
        // The name is passed for the error message; the count itself depends on the two numbers.
        const auto n = contract_count(c.quantity, c.multiplier, "BTC_USDT");
        EXPECT_EQ(n ? std::to_string(*n) : n.error().message(), c.outcome) << c.quantity << " / " << c.multiplier;
    }
}

// A table of one linear contract, keyed by the exchange's name for it, which is the text that
// order records carry in "contract".
zq_core::client::rest::UnifiedSymbolTable btc_table() {
    SymbolInfoResult btc;
    btc.name = "BTC_USDT";
    btc.quanto_multiplier = 0.0001;
    btc.order_price_round = 0.1;
    // The conversion result is dereferenced without a check, so the name, multiplier and price
    // step above must stay valid: with a multiplier of 0 there would be no value to take.
    return {{"BTC_USDT", *to_unified_symbol_info(btc, exchanges::GateIoLinear)}};
}

TEST(GateIoOrders, DocumentedAnswersReadConvertAndWriteBack) {
    KN_LOAD_FIXTURE(created, "gateio/futures/orders.create.response.json");
    const auto record = json::from_str<CreateOrderResult>(*created);
    ASSERT_TRUE(record) << record.error().display();
    EXPECT_EQ(record->status, "finished");  // sent as "status"
    EXPECT_EQ(record->finish_time, 1514764900.0);
    // Nothing of this order is filled: "left" equals its size of 6024 contracts.
    EXPECT_EQ(record->left, 6024);
    const std::string written = json::to_string(*record);
    // The status is read from "status" but written as "order_status", so the written text differs
    // from the exchange's. Reading accepts either key, which is why a record can be written out
    // and read back.
    EXPECT_NE(written.find(R"("order_status":"finished")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("price":"3765")"), std::string::npos) << written;

    const auto order = to_unified_order(*record, exchanges::GateIoLinear, btc_table());
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->exchange_order_id.value, "15675394");
    EXPECT_EQ(order->client_order_id.value, "t-my-custom-id");
    EXPECT_EQ(order->symbol, "BTC_USDT");
    // The record has no side of its own: a positive size is a buy and a negative one a sell.
    EXPECT_EQ(order->side, OrderSide::Buy);
    EXPECT_EQ(order->order_type->kind, OrderTypeKind::Limit);
    EXPECT_EQ(order->time_in_force, TimeInForce::GTC);
    EXPECT_DOUBLE_EQ(*order->quantity, 0.6024);  // 6024 contracts of 0.0001 BTC

    KN_LOAD_FIXTURE(listed, "gateio/futures/orders.list.response.json");
    const auto open = json::from_str<std::vector<GetOrderResult>>(*listed);
    ASSERT_TRUE(open) << open.error().display();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(open->front().status, "finished");
    // What a listed order has filled: its size less "left", in the unit of its quantity, at "fill_price".
    const auto unfilled = to_unified_order(open->front(), exchanges::GateIoLinear, btc_table());
    ASSERT_TRUE(unfilled) << unfilled.error().message();
    // A filled quantity of 0 is stated, not left empty, because the record says what is left and
    // so the filled part is known.
    EXPECT_EQ(unfilled->filled_quantity, 0.0);
    EXPECT_EQ(unfilled->average_price, 0.0);
    // Size and "left" of a sell are both negative. Their difference is -30 - (-12) = -18, and its
    // magnitude times 0.0001 is 0.0018. Taking the magnitude is what keeps a sell's filled
    // quantity from being negative.
    GetOrderResult part_filled = open->front();
    part_filled.size = -30;
    part_filled.left = -12;
    // "fill_price" is held as text in this record, so the conversion has to parse it to give the
    // number 27010.5 expected below.
    part_filled.fill_price = "27010.5";
    const auto part = to_unified_order(part_filled, exchanges::GateIoLinear, btc_table());
    ASSERT_TRUE(part) << part.error().message();
    EXPECT_DOUBLE_EQ(*part->filled_quantity, 0.0018);  // 18 contracts of 0.0001 BTC
    EXPECT_EQ(part->average_price, 27010.5);
    // The filled value stays empty though quantity and price would give one: the record doesn't
    // state it, and the conversion doesn't fill it in with a figure of its own.
    EXPECT_EQ(part->filled_value, std::nullopt);
    // A listed order must say what is left of it; a placement's answer need not.
    const std::string no_left =
        R"({"id":1,"contract":"BTC_USDT","size":1,"price":"1","tif":"gtc","is_reduce_only":false,)"
        R"("text":"t","auto_size":null,"close":null,"reduce_only":null,"finish_as":null})";
    const auto listed_without = json::from_str<GetOrderResult>(no_left);
    // Were "left" to default to 0, an untouched order would look completely filled. The record is
    // refused instead, and the message has to name the key.
    ASSERT_FALSE(listed_without);
    EXPECT_NE(listed_without.error().message().find("left"), std::string::npos);
    // The same text reads as a placement's answer, so the requirement belongs to the listed
    // order's type and not to the members the two have in common.
    EXPECT_TRUE(json::from_str<CreateOrderResult>(no_left))
        << json::from_str<CreateOrderResult>(no_left).error().display();

    // Both status keys are one field; a required key missing fails naming it.
    EXPECT_FALSE(json::from_str<CreateOrderResult>(
        R"({"id":1,"contract":"BTC_USDT","size":1,"price":"1","tif":"gtc","status":"open","order_status":"open"})"));
    // The answer to a cancellation needs "price" as well. Without this, a missing price could pass
    // for 0, and a price of 0 turns the order into a market order.
    const auto missing = json::from_str<CancelOrderResult>(R"({"id":1,"contract":"BTC_USDT","size":1,"tif":"gtc"})");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("price"), std::string::npos);
}

// Three things are derived because the record doesn't state them: the side, the order type and the
// quantity in coins.
TEST(GateIoOrders, UnifiedOrderRules) {
    struct Row {
        double size;
        double price;
        std::optional<std::string> auto_size;
        std::string contract;
        std::string outcome;  // "side type quantity", or the error
    };
    // The sign of the size gives the side. A size of 0 has no sign, so "auto_size" decides:
    // closing a long sells and closing a short buys; without it the side stays empty. A price of 0
    // means a market order. The quantity is the magnitude times 0.0001, so -30 gives 0.003 and 5
    // gives 0.0005. The table lookup respects case, so "btc_usdt" isn't found.
    const Row rows[] = {
        {-30, 27000, std::nullopt, "BTC_USDT", "Sell Limit 0.003"},
        {5, 0, std::nullopt, "BTC_USDT", "Buy Market 0.0005"},
        {0, 27000, "close_long", "BTC_USDT", "Sell Limit 0"},
        {0, 27000, "close_short", "BTC_USDT", "Buy Limit 0"},
        {0, 0, std::nullopt, "BTC_USDT", "none Market 0"},
        {1, 1, std::nullopt, "btc_usdt", "Cannot find symbol info for btc_usdt in exchange gate_io_linear"},
    };
    for (const Row& row : rows) {
        GetOrderResult record;
        record.id = 7;
        record.contract = row.contract;
        record.size = row.size;
        record.price = row.price;
        // The same for all rows, and the priced ones still come out as Limit: the type follows
        // from the price, not from the time in force.
        record.tif = TimeInForce::IOC;
        record.auto_size = row.auto_size;
        const auto order = to_unified_order(record, exchanges::GateIoLinear, btc_table());
        // The side is optional and has to be tested before it is dereferenced; "none" stands for
        // an empty one.
        std::string got = order ? std::string(order->side ? zq_core::domain::name(*order->side) : "none") + " " +
                                      std::string(zq_core::domain::name(order->order_type->kind)) + " " +
                                      platform::text::float_display(*order->quantity)
                                : order.error().message();
        EXPECT_EQ(got, row.outcome) << row.size;
    }
}

TEST(GateIoPositions, DocumentedPositionAndTheSizeRules) {
    KN_LOAD_FIXTURE(text, "gateio/futures/positions.response.json");
    const auto list = json::from_str<PositionList>(*text);
    ASSERT_TRUE(list) << list.error().display();
    ContractTable contracts;
    // operator[] creates the entry with default members, and the multiplier is set as the
    // conversion scales the size by it. The name inside the record stays unset, as the position is
    // found by the table's key.
    contracts["BTC_USDT"].quanto_multiplier = 0.0001;
    const auto position = to_unified_position(list->front(), exchanges::GateIoLinear, contracts);
    // Two checks in this order: the conversion succeeded, and it gave a position. An empty
    // optional is a success too, so testing the result alone wouldn't make the double dereference
    // below valid.
    ASSERT_TRUE(position && *position) << (position ? "" : position.error().message());
    const auto& p = **position;
    EXPECT_EQ(p.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(p.position_side, PositionSide::OneWayShort);
    // A short of 9440 contracts: the quantity is the magnitude, 9440 x 0.0001 = 0.944, and the
    // direction is kept in the position side alone. The value is that quantity times the price of
    // 3779.55, so it is positive for a short too.
    EXPECT_DOUBLE_EQ(p.quantity, 0.944);
    EXPECT_DOUBLE_EQ(p.value, 0.944 * 3779.55);
    EXPECT_DOUBLE_EQ(p.unrealized_pnl, -0.000507486844);
    EXPECT_DOUBLE_EQ(*p.cumulative_realized_pnl, 0.045543982432);
    EXPECT_DOUBLE_EQ(p.initial_margin, 4.431548146258);
    // Passed on as the exchange states it, however far from the market it is; the conversion
    // doesn't treat a very high figure as "no liquidation price".
    EXPECT_EQ(p.liquidation_price, 99999999);

    struct Row {
        std::string contract;
        double size;
        std::string mode;
        std::string outcome;  // the side, "left out", or the error
    };
    // In "single" mode the sign of the size gives the side, and 0 gives Closed. In the dual modes
    // the mode itself decides: -3 in "dual_long" is still HedgeLong. Modes are matched exactly, so
    // "Single" is an error and not a guess. A contract outside the table matters when there is
    // something to scale: size 0 is left out quietly, while size 2 fails and names the contract.
    const Row rows[] = {
        {"BTC_USDT", 0, "single", "Closed"},
        {"BTC_USDT", 3, "single", "OneWayLong"},
        {"BTC_USDT", -3, "dual_long", "HedgeLong"},
        {"BTC_USDT", -3, "dual_short", "HedgeShort"},
        {"BTC_USDT", 3, "Single", "Unknown position mode: Single"},
        {"DOGE_USDT", 0, "single", "left out"},
        {"DOGE_USDT", 2, "single", "Cannot find symbol info for DOGE_USDT in exchange gate_io_linear"},
    };
    for (const Row& row : rows) {
        Position record;
        record.contract = row.contract;
        record.size = row.size;
        record.mode = row.mode;
        const auto converted = to_unified_position(record, exchanges::GateIoLinear, contracts);
        // The error is tested first, then the optional inside. "left out" is a success without a
        // position, which callers skip instead of reporting.
        const std::string got = !converted   ? converted.error().message()
                                : *converted ? platform::text::debug((*converted)->position_side)
                                             : "left out";
        EXPECT_EQ(got, row.outcome) << row.contract << " " << row.size;
    }
}

// Each currency's balance holds that currency's own figures: its equity as margin balance, never the account's
// totals (in USDT, the whole account's), which no currency's initial or maintenance margin stands for.
TEST(GateIoBalances, CrossMarginBalancesHoldEachCurrencysOwnFigures) {
    KN_LOAD_FIXTURE(text, "gateio/unified/accounts.response.json");
    const auto account = json::from_str<MarginAccountBalanceResultResponse>(*text);
    ASSERT_TRUE(account) << account.error().display();
    EXPECT_EQ(account->total_value, 230.94621713);  // "total"
    // Tagged with the market that read it (the USDT-settled futures here).
    const auto balances = to_unified_balance(*account, exchanges::GateIoLinear);
    ASSERT_EQ(balances.size(), 3u);
    // The expected equity per coin, looked up by name so that the order of the balances doesn't
    // matter. A coin that isn't listed here makes at() throw, which fails the test.
    const std::map<std::string, double> equity = {{"ETH", 1016.1}, {"POINT", 12016.1}, {"USDT", 16.1}};
    for (const auto& b : balances) {
        EXPECT_EQ(b.exchange, exchanges::GateIoLinear);
        EXPECT_EQ(b.margin_balance, equity.at(b.coin)) << b.coin;
        EXPECT_FALSE(b.initial_margin) << b.coin;
        EXPECT_FALSE(b.maintenance_margin) << b.coin;
    }
    // The totals are no balance's: an answer without them reads; a currency without its equity has no margin balance.
    const auto made = json::from_str<MarginAccountBalanceResultResponse>(
        R"({"balances":{"USDT":{"available":"10","freeze":2.5,"borrowed":"0"}},"total":"1,234.5"})");
    ASSERT_TRUE(made) << made.error().display();
    // The total is read from a text with a thousands separator: "1,234.5" becomes 1234.5. The same
    // answer has "freeze" as a bare number beside quoted amounts, so both forms have to read.
    EXPECT_EQ(made->total_value, 1234.5);
    const auto usdt = to_unified_balance(*made, exchanges::GateIoLinear);
    ASSERT_EQ(usdt.size(), 1u);
    EXPECT_EQ(usdt[0].coin, "USDT");
    // The wallet balance is the available part plus the frozen part, 10 + 2.5 = 12.5, while the
    // available balance keeps to the 10.
    EXPECT_EQ(usdt[0].wallet_balance, 12.5);
    EXPECT_EQ(usdt[0].available_balance, 10);
    EXPECT_FALSE(usdt[0].margin_balance);
    // "total" and "total_value" are two keys of one field, so giving both counts as a duplicate
    // and is refused even though the values agree, like the two status keys of an order.
    EXPECT_FALSE(json::from_str<MarginAccountBalanceResultResponse>(R"({"balances":{},"total":1,"total_value":1})"));
}

}  // namespace
}  // namespace models_models_test
