// Gate.io's BTC-settled futures and option records on the documented answers, and their unified forms: the
// BTC-settled contracts' units, the BTC account, option contract names, and option contracts, orders and positions.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <limits>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/text/float.h"
#include "ri_vevizidav/gateio/models/account_conversion.h"
#include "ri_vevizidav/gateio/models/contract_conversion.h"
#include "ri_vevizidav/gateio/models/option_conversion.h"
#include "ri_vevizidav/gateio/models/option_symbol.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/time.h"

namespace models_inverse_option_models_test {
namespace {

namespace gateio = ri_vevizidav::gateio;
namespace models = ri_vevizidav::gateio::models;
namespace option = ri_vevizidav::gateio::models::option;
using namespace zq_core::domain;
namespace json = platform::json;

// The BTC-settled contract list as Gate.io states it ("quanto_multiplier" "0"), then the unit rules on other
// multipliers: contracts of the multiplier when above 0, else of 1.0; the size limits as they stand.
TEST(GateIoInverseContracts, CountInTheUnitTheContractStates) {
    KN_LOAD_FIXTURE(text, "gateio/futures/contracts.btc.response.json");
    const auto list = json::from_str<models::SymbolInfoList>(*text);
    ASSERT_TRUE(list) << list.error().display();
    // ContractUnit::Contract selects the unit rules this test is about: quantities are counts of
    // contracts, not amounts of a coin. The checks below therefore expect whole-number limits.
    const auto table = models::to_unified_symbol_table(*list, exchanges::GateIoInverse, models::ContractUnit::Contract);
    ASSERT_TRUE(table) << table.error().message();
    ASSERT_EQ(table->count("BTC_USD"), 1u);
    const UnifiedSymbolInfo& btc = table->at("BTC_USD");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(btc.exchange, exchanges::GateIoInverse);
    // The listed multiplier of 0 comes out as 1.0, so one unit of quantity is one contract.
    // Precision 0 follows from it: a unit of 1 needs no decimals. The limits of 1 and 1000000 are
    // taken over without scaling.
    EXPECT_EQ(btc.quanto_multiplier, 1.0);
    EXPECT_EQ(btc.quantity_precision, 0);
    EXPECT_EQ(btc.price_precision, 1);
    EXPECT_EQ(btc.tick_size, 0.1);
    EXPECT_EQ(btc.min_qty, 1.0);
    EXPECT_EQ(btc.max_qty, 1000000.0);
    EXPECT_EQ(btc.max_amount, 1000000.0);

    // Success and failure share one text column, so a single table covers both. A row that
    // converts lists four figures, and a row that is refused holds the whole message.
    struct Row {
        double multiplier;
        std::string outcome;  // "multiplier precision min_qty max_qty", or the error
    };
    // With 0.0001 the unit has 4 decimals, yet min_qty and max_qty stay 1 and 500000: in this unit
    // the multiplier doesn't scale the limits. Both 0 and -2 fall back to 1. NaN and infinity must
    // not take that way: NaN > 0 is false, so a bare "above 0, else 1.0" would turn NaN into a
    // valid unit. These rows hold that a non-finite multiplier is refused with the contract's
    // name.
    const Row rows[] = {
        {0.0001, "0.0001 4 1 500000"},
        {0, "1 0 1 500000"},
        {-2, "1 0 1 500000"},
        {std::nan(""), "Contract ETH_USD has an invalid quanto_multiplier: NaN"},
        {INFINITY, "Contract ETH_USD has an invalid quanto_multiplier: inf"},
    };
    for (const Row& row : rows) {
        // Starting from the documented record keeps the members a row doesn't set. The minimum
        // size is one of them, so the 1 in the third figure of the outcomes comes from the
        // documented contract and changes if the fixture does.
        models::SymbolInfoResult eth = list->front();
        eth.name = "ETH_USD";
        eth.quanto_multiplier = row.multiplier;
        eth.order_price_round = 0.05;
        eth.order_size_max = 500000;
        const auto info = models::to_unified_symbol_info(eth, exchanges::GateIoInverse, models::ContractUnit::Contract);
        const std::string got = info ? platform::text::float_display(*info->quanto_multiplier) + " " +
                                           std::to_string(info->quantity_precision) + " " +
                                           platform::text::float_display(info->min_qty) + " " +
                                           platform::text::float_display(info->max_qty)
                                     : info.error().message();
        EXPECT_EQ(got, row.outcome) << row.multiplier;
    }
}

// Placement bodies of the BTC-settled market: counts in the contract's unit, "settle" "btc", stops refused.
TEST(GateIoInverseContracts, PlacementBodies) {
    // The table is keyed by contract name, and an order's pair has to lead to that key: BTC and
    // USD to "BTC_USD". One contract has multiplier 0 and the other 0.0001, so the rows can tell
    // the fallback unit of 1.0 from a stated one.
    models::ContractTable contracts;
    models::SymbolInfoResult btc;
    btc.name = "BTC_USD";
    btc.quanto_multiplier = 0;
    btc.order_price_round = 0.1;
    btc.order_size_min = 1;
    btc.order_size_max = 1000000;
    // Copied from the BTC record, so both contracts share the size limits of 1 and 1000000. The
    // "beyond the limit" row depends on this upper limit.
    models::SymbolInfoResult eth = btc;
    eth.name = "ETH_USD";
    eth.quanto_multiplier = 0.0001;
    contracts.emplace(btc.name, btc);
    contracts.emplace(eth.name, eth);

    // The quote is fixed to USD, which all contracts in the table share. A market row passes price
    // 0, and its body still carries "price" as "0".
    const auto request = [](std::string base, OrderType type, OrderSide side, double quantity, double price) {
        OrderRequest r;
        r.currency_pair = CurrencyPair(std::move(base), "USD");
        r.order_type = type;
        r.side = side;
        r.quantity = quantity;
        r.price = price;
        return r;
    };
    struct Row {
        std::string name;
        OrderRequest request;
        std::string outcome;  // the body, or the error
    };
    // Quantity over unit gives the size, and a fraction of a contract is dropped: 100.9 / 1.0
    // becomes 100, and 0.0003 / 0.0001 becomes 3. A sell turns the size negative, so 25 is sent as
    // -25. The limits apply to the count: 0.5 is cut to 0 and falls below 1, while 100.0001 /
    // 0.0001 is 1000001, one above the 1000000 allowed. Market orders go out with "ioc", limit
    // orders with "gtc".
    const Row rows[] = {
        {"market on multiplier 0", request("BTC", OrderType::market(), OrderSide::Buy, 100.9, 0),
         R"({"contract":"BTC_USD","price":"0","reduce_only":false,"settle":"btc","size":100,"tif":"ioc"})"},
        {"limit on multiplier 0", request("BTC", OrderType::limit(), OrderSide::Sell, 25, 27000.5),
         R"({"contract":"BTC_USD","price":"27000.5","reduce_only":false,"settle":"btc","size":-25,"tif":"gtc"})"},
        {"multiplier above 0", request("ETH", OrderType::limit(), OrderSide::Buy, 0.0003, 1800),
         R"({"contract":"ETH_USD","price":"1800","reduce_only":false,"settle":"btc","size":3,"tif":"gtc"})"},
        // A price below 1e-5 in plain decimals, never in exponent form.
        {"small price", request("ETH", OrderType::limit(), OrderSide::Buy, 0.0003, 0.0000012345),
         R"({"contract":"ETH_USD","price":"0.0000012345","reduce_only":false,"settle":"btc","size":3,"tif":"gtc"})"},
        {"below one contract", request("BTC", OrderType::market(), OrderSide::Buy, 0.5, 0),
         "The CONT amount is invalid: 0.0, CONT amount must be greater: 1"},
        {"beyond the limit", request("ETH", OrderType::market(), OrderSide::Buy, 100.0001, 0),
         "The CONT amount is invalid: 1000001.0, CONT amount must be greater: 1"},
        {"stop market", request("BTC", OrderType::stop_market(Direction::Down, 25000), OrderSide::Sell, 10, 0),
         "GateIoInverse does not support order type StopMarket"},
        {"stop limit", request("BTC", OrderType::stop_limit(Direction::Up, 28000), OrderSide::Buy, 10, 28100),
         "GateIoInverse does not support order type StopLimit"},
    };
    // Parsed once, outside the loop, and used for its member types, not its values: the bodies
    // below have other sizes and prices than the documented one.
    const json::Value documented = support::fixture_json("gateio/futures/orders.create.request.json");
    for (const Row& row : rows) {
        const auto body = gateio::order_body(gateio::inverse_market, contracts, row.request);
        // Comparing the serialized text pins more than the values: the member names, their
        // alphabetical order, and which values are quoted ("price") and which are bare numbers
        // ("size").
        EXPECT_EQ(body ? json::to_string(*body) : body.error().message(), row.outcome) << row.name;
        // Each member in the type of Gate.io's documented body; every refusal marked as made before sending.
        if (body) {
            // An empty text means that no member strays from the documented types. A failure shows
            // the offending member instead of a bare false.
            EXPECT_EQ(support::undocumented_member_type(documented, *body), "") << row.name;
        } else {
            // The mark lets a caller tell an order that was refused locally from one that may have
            // reached the exchange, so a new refusal in order_body has to carry it too.
            EXPECT_TRUE(is_refused_before_sending(body.error())) << row.name;
        }
    }
}

// The futures account answer describes one account in one currency, so its conversion gives a list
// of a single balance. The exchange tag comes from the argument and the coin doesn't follow from
// it: converted for GateIoInverse, this account is still in USDT.
TEST(GateIoInverseAccount, TheFuturesAccountIsOneBalance) {
    KN_LOAD_FIXTURE(text, "gateio/futures/accounts.response.json");
    const auto account = json::from_str<models::BalanceResultResponse>(*text);
    ASSERT_TRUE(account) << account.error().display();
    // "history" is a nested object, and its amounts can be negative, so they need a signed type.
    EXPECT_EQ(account->history.fund, -358.919120009855);
    const auto balances = models::to_unified_balance(*account, exchanges::GateIoInverse);
    ASSERT_EQ(balances.size(), 1u);
    const UnifiedBalance& b = balances.front();
    EXPECT_EQ(b.exchange, exchanges::GateIoInverse);
    EXPECT_EQ(b.coin, "USDT");
    EXPECT_EQ(b.wallet_balance, 9707.803567115145);
    EXPECT_EQ(b.available_balance, 9669.091377934145);
    // The same figure is the wallet balance less the available balance: 9707.803567115145 -
    // 9669.091377934145 = 38.712189181. EXPECT_DOUBLE_EQ allows for the last bits that sums of
    // decimal fractions lose.
    EXPECT_DOUBLE_EQ(*b.initial_margin, 38.712189181);
    // Margin balance is the wallet balance plus the unrealised result, so it moves with open
    // positions while the wallet balance doesn't.
    EXPECT_DOUBLE_EQ(*b.margin_balance, 9707.803567115145 + 3371.248828);
    // The maintenance margin stays empty instead of 0, so a reader can tell "not stated" from
    // "none required".
    EXPECT_FALSE(b.maintenance_margin);

    // "user" beyond 64 bits reads; as a text it does not.
    const auto wide = json::from_str<models::BalanceResultResponse>(
        R"({"user":12345678901234567890123,"currency":"BTC","total":"1","unrealised_pnl":"0","position_margin":"0",)"
        R"("order_margin":"0","available":"1"})");
    // The largest unsigned 64-bit value is 18446744073709551615, about 1.8e19, and this identifier
    // is about 1.2e22. Comparing its decimal text shows that no digit was lost, as would happen on
    // the way through a double.
    ASSERT_TRUE(wide) << wide.error().display();
    EXPECT_EQ(json::u128_text(wide->user), "12345678901234567890123");
    // The amounts in this same answer are quoted and read well, so accepting numbers as texts is a
    // matter of the single field: "user" takes a bare number and refuses a quoted one.
    EXPECT_FALSE(json::from_str<models::BalanceResultResponse>(
        R"({"user":"1","currency":"BTC","total":"1","unrealised_pnl":"0","position_margin":"0","order_margin":"0",)"
        R"("available":"1"})"));
}

// An option contract is named by its underlying pair and three extras: delivery date, strike and
// type. The rows cover how the parts are written, which combinations are refused and with what
// words.
TEST(GateIoOptionNames, PairAndExtrasNameTheContract) {
    const std::string day = "1711670400000";  // 2024-03-29T00:00:00Z
    struct Row {
        std::optional<ExtraParams> extras;
        std::string outcome;  // the name, or the error
    };
    const auto extras = [](std::string date, std::string strike, std::string type) {
        return std::optional<ExtraParams>(
            ExtraParams{{"option_delivery_date", date}, {"option_price", strike}, {"option_type", type}});
    };
    // The date is the UTC day of the milliseconds, cut and not rounded: 1711670399999 lies one
    // millisecond before midnight and gives 20240328, while 1711756799999 is the last millisecond
    // of 29 March and still gives 20240329. The strike is copied as text, so "70000.0" keeps its
    // ".0". The type is matched whatever its case. The date must be a whole integer that fits 64
    // bits, so "1711670400000.5", a 20-digit number and an empty text are all refused, quoting
    // what was given.
    const Row rows[] = {
        {extras(day, "70000", "c"), "BTC_USDT-20240329-70000-C"},
        {extras(day, "70000", "CALL"), "BTC_USDT-20240329-70000-C"},
        {extras(day, "70000", "Call"), "BTC_USDT-20240329-70000-C"},
        {extras(day, "70000", "p"), "BTC_USDT-20240329-70000-P"},
        {extras(day, "70000", "PUT"), "BTC_USDT-20240329-70000-P"},
        {extras(day, "70000", "x"), "BTC_USDT-20240329-70000-"},
        {extras(day, "70000", ""), "BTC_USDT-20240329-70000-"},
        {extras(day, "70000.0", "c"), "BTC_USDT-20240329-70000.0-C"},
        {extras("1711670399999", "70000", "c"), "BTC_USDT-20240328-70000-C"},
        {extras("1711756799999", "70000", "c"), "BTC_USDT-20240329-70000-C"},
        // No name of empty parts: a part missing, or the underlying alone, is refused naming what is missing.
        {ExtraParams{{"option_price", "70000"}},
         "Missing option_delivery_date: option_delivery_date, option_price and option_type name an option together"},
        {std::nullopt,
         "GateIoOption orders name one option: BTC/USDT names its underlying alone; name the option by "
         "option_delivery_date, option_price and option_type, or by the pair its position carries"},
        {extras("abc", "70000", "c"), R"(Invalid option_delivery_date: "abc")"},
        {extras("1711670400000.5", "70000", "c"), R"(Invalid option_delivery_date: "1711670400000.5")"},
        {extras("99999999999999999999", "70000", "c"), R"(Invalid option_delivery_date: "99999999999999999999")"},
        {extras("", "70000", "c"), R"(Invalid option_delivery_date: "")"},
    };
    for (const Row& row : rows) {
        const auto name = option::option_contract_name(CurrencyPair("BTC", "USDT"), row.extras);
        EXPECT_EQ(name ? *name : name.error().message(), row.outcome);
    }
}

// EXPECT is used here because gtest's ASSERT macros return without a value and so don't compile in
// a function that returns a record. A missing or unreadable fixture is recorded as a failure, and
// the function goes on to its fallback.
option::SymbolInfoResult documented_option() {
    const auto text = support::read_fixture("gateio/options/contracts.response.json");
    EXPECT_TRUE(text);
    auto list = json::from_str<option::SymbolInfoList>(text ? *text : "[]");
    EXPECT_TRUE(list && list->size() == 1) << (list ? "" : list.error().display());
    // Calling front() on an empty list is undefined, so a default record is returned instead. The
    // caller's own checks then fail in the ordinary way instead of crashing the test run.
    return list && !list->empty() ? list->front() : option::SymbolInfoResult{};
}

TEST(GateIoOptionContracts, DocumentedContractConvertsWithItsOptionData) {
    const option::SymbolInfoResult call = documented_option();
    EXPECT_EQ(call.name, "BTC_USDT-20211130-65000-C");
    EXPECT_EQ(call.bid1_price, "");  // not in the documented answer
    const auto info = option::to_unified_symbol_info(call);
    ASSERT_TRUE(info) << info.error().message();
    // The pair comes from the record's "underlying", not from its name: the rows further down
    // change the underlying alone, and "BTCUSDT" is refused although the name still begins with
    // BTC_USDT.
    EXPECT_EQ(info->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(info->exchange, exchanges::GateIoOption);
    EXPECT_EQ(info->price_precision, 1);
    EXPECT_EQ(info->quantity_precision, 4);
    EXPECT_EQ(info->tick_size, 0.1);
    // Here the limits are scaled by the multiplier, unlike the BTC-settled futures above: 1 x
    // 0.0001 is 0.0001, and 100000 x 0.0001 is 10. Quantities are therefore in the underlying
    // coin.
    EXPECT_DOUBLE_EQ(info->min_qty, 0.0001);
    EXPECT_DOUBLE_EQ(info->max_qty, 10);
    // The size limits (1 to 100000 contracts) bound the quantity above; Gate.io bounds no order's value.
    EXPECT_EQ(info->min_amount, 0);
    // The largest double stands for "no upper limit", so a comparison against max_amount passes
    // without a special case. A 0 here would instead read as a limit that no order meets.
    EXPECT_EQ(info->max_amount, std::numeric_limits<double>::max());
    EXPECT_EQ(info->quanto_multiplier, 0.0001);
    ASSERT_TRUE(info->option_info);
    EXPECT_EQ(info->option_info->price, 65000);
    EXPECT_EQ(info->option_info->settle_coin, "USDT");
    EXPECT_EQ(info->option_info->option_type, OptionType::Call);
    // The delivery time is the record's expiration time in seconds, brought to milliseconds. It
    // isn't derived from the date in the name: 1637913600 is 2021-11-26 08:00 UTC, while the name
    // says 20211130.
    EXPECT_EQ(platform::text::debug(info->option_info->delivery_time),
              platform::text::debug(*zq_core::utils::datetime_from_millis(1637913600000)));

    struct Row {
        std::string underlying;
        double multiplier;
        std::uint64_t expiry;
        std::string outcome;  // "ok", or the error
    };
    // An expiry of 0 converts, being a valid point in time. A multiplier of 0 is refused here,
    // with no fallback to 1.0 as for the BTC-settled futures. The last expiry is the largest
    // unsigned 64-bit number; as seconds it doesn't fit a date, and the conversion has to report
    // that instead of wrapping around.
    const Row rows[] = {
        {"ETH_USDT", 1, 0, "ok"},
        {"BTCUSDT", 0.0001, 1637913600, "Invalid symbol: BTCUSDT"},
        {"BTC_USDT", 0, 1637913600, "Contract BTC_USDT-20211130-65000-C has an invalid multiplier: 0.0"},
        {"BTC_USDT", 0.0001, 18446744073709551615u,
         "Contract BTC_USDT-20211130-65000-C has an invalid expiration_time: 18446744073709551615"},
    };
    for (const Row& row : rows) {
        // The name is left as it was, so the messages speak of the BTC contract whatever the
        // underlying in the row.
        option::SymbolInfoResult changed = call;
        changed.underlying = row.underlying;
        changed.multiplier = row.multiplier;
        changed.expiration_time = row.expiry;
        const auto converted = option::to_unified_symbol_info(changed);
        EXPECT_EQ(converted ? "ok" : converted.error().message(), row.outcome) << row.underlying;
    }
}

TEST(GateIoOptionOrders, DocumentedAnswersReadConvertAndWriteBack) {
    zq_core::client::rest::UnifiedSymbolTable table;
    auto info = option::to_unified_symbol_info(documented_option());
    ASSERT_TRUE(info);
    // Orders look up their contract by this key. The documented order is on another contract than
    // the documented contract list, so the list's record is filed under the order's name, and what
    // the order takes from it is the multiplier of 0.0001.
    table.emplace("BTC_USDT-20210916-5000-C", *info);

    KN_LOAD_FIXTURE(created, "gateio/options/orders.create.response.json");
    const auto record = json::from_str<option::CreateOrderResult>(*created);
    ASSERT_TRUE(record) << record.error().display();
    EXPECT_EQ(record->order_status, "finished");
    EXPECT_EQ(record->create_time, 1631763361.0);
    EXPECT_EQ(record->fill_price, 100.0);
    // Writing isn't a copy of what was read: the times and prices held as numbers go out as quoted
    // texts without a decimal point, 1631763397.0 as "1631763397" and 100.0 as "100".
    const std::string written = json::to_string(*record);
    EXPECT_NE(written.find(R"("order_status":"finished")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("finish_time":"1631763397")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("price":"100")"), std::string::npos) << written;
    const auto order = option::to_unified_order(*record, exchanges::GateIoOption, table);
    ASSERT_TRUE(order) << order.error().message();
    // An order keeps the exchange's contract name as its symbol, whereas a position, further down,
    // carries a currency pair.
    EXPECT_EQ(order->symbol, "BTC_USDT-20210916-5000-C");
    EXPECT_EQ(order->exchange_order_id.value, "2");
    EXPECT_EQ(order->client_order_id.value, "-");
    EXPECT_EQ(order->side, OrderSide::Sell);
    EXPECT_EQ(order->order_type->kind, OrderTypeKind::Limit);
    // One contract sold has a negative size. The sign becomes the side and the magnitude the
    // quantity: 1 x 0.0001 = 0.0001.
    EXPECT_DOUBLE_EQ(*order->quantity, 0.0001);
    EXPECT_EQ(order->is_reduce_only, false);

    KN_LOAD_FIXTURE(listed, "gateio/options/orders.list.response.json");
    const auto open = json::from_str<std::vector<option::GetOrderResult>>(*listed);
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().display());
    // What a listed order has filled: its size less "left", in the unit of its quantity, at "fill_price" (the
    // documented one has nothing left).
    option::GetOrderResult part_filled = open->front();
    // "left" has the sign of the size, so for this sell of -1 nothing left is 0 and nothing filled
    // is -1. Filled is the magnitude of size less left: |-1 - 0| x 0.0001 = 0.0001, and |-1 -
    // (-1)| = 0. The average price is "fill_price" as it stands, even when nothing is filled.
    for (const auto& [left, filled] : std::vector<std::pair<std::int64_t, double>>{{0, 0.0001}, {-1, 0.0}}) {
        part_filled.left = left;
        const auto listed_order = option::to_unified_order(part_filled, exchanges::GateIoOption, table);
        ASSERT_TRUE(listed_order) << listed_order.error().message();
        EXPECT_DOUBLE_EQ(*listed_order->filled_quantity, filled) << left;
        EXPECT_EQ(listed_order->average_price, 100.0);
    }

    // Times with a fraction, as Gate.io writes them, read; the reduce-only flag is Gate.io's; a contract the table
    // lacks fails naming it.
    const auto fractional = json::from_str<option::CancelOrderResult>(
        R"({"id":3,"contract":"BTC_USDT-20210916-5000-C","size":2,"price":0,"tif":"ioc","status":"finished",)"
        R"("create_time":1631763361.123,"finish_time":1631763397.5,"is_reduce_only":true,"text":"-"})");
    ASSERT_TRUE(fractional) << fractional.error().display();
    const auto cancelled = option::to_unified_order(*fractional, exchanges::GateIoOption, table);
    ASSERT_TRUE(cancelled);
    // A price of 0 marks a market order; the record has no member of its own for the order type.
    EXPECT_EQ(cancelled->order_type->kind, OrderTypeKind::Market);
    EXPECT_EQ(cancelled->is_reduce_only, true);
    option::GetOrderResult elsewhere = open->front();
    elsewhere.contract = "ETH_USDT-20210916-5000-C";
    EXPECT_EQ(option::to_unified_order(elsewhere, exchanges::GateIoOption, table).error().message(),
              "Cannot find symbol info for ETH_USDT-20210916-5000-C in exchange gate_io_option");
}

TEST(GateIoOptionPositions, CloseOrdersAndSizes) {
    KN_LOAD_FIXTURE(text, "gateio/options/positions.response.json");
    const auto list = json::from_str<option::PositionList>(*text);
    ASSERT_TRUE(list && list->size() == 1) << (list ? "" : list.error().display());
    option::ContractTable contracts;
    // The put is the documented call under another name and multiplier. That is enough, as the
    // rows need a table entry with a name to find and a multiplier of 0.5 to scale by.
    option::SymbolInfoResult put = documented_option();
    put.name = "BTC_USDT-20211216-5000-P";
    put.multiplier = 0.5;
    contracts.emplace(put.name, put);

    struct Row {
        std::string name;
        double size;
        // Present while a close order is open on the position. Its last member tells whether the
        // order is a liquidation, which decides if its price becomes the position's liquidation
        // price.
        std::optional<option::PositionCloseOrder> close;
        std::string contract;
        std::string outcome;  // "side quantity value liquidation", "none", or the error
    };
    const option::Position recorded = list->front();
    // Quantity is the magnitude of the size times 0.5, and value is quantity times the recorded
    // price of 1234: 10 gives 5 and 6170, -4 gives 2 and 2468. The recorded close order leaves the
    // liquidation price 0, and one flagged as liquidation gives its 25.5. An empty position on a
    // contract outside the table is left out without an error, since there is nothing to scale; a
    // size of 1 there fails, as its quantity can't be known.
    const Row rows[] = {
        {"recorded close order", 10, recorded.close_order, put.name, "OneWayLong 5 6170 0"},
        {"liquidation", -4, option::PositionCloseOrder{7, 25.5, true}, put.name, "OneWayShort 2 2468 25.5"},
        {"no close order", -4, std::nullopt, put.name, "OneWayShort 2 2468 0"},
        {"empty", 0, std::nullopt, put.name, "Closed 0 0 0"},
        {"empty, not loaded", 0, std::nullopt, "BTC_USDT-20990101-1-P", "none"},
        {"not loaded", 1, std::nullopt, "BTC_USDT-20990101-1-P",
         "Cannot find symbol info for BTC_USDT-20990101-1-P in exchange gate_io_option"},
    };
    for (const Row& row : rows) {
        option::Position position = recorded;
        position.size = row.size;
        position.close_order = row.close;
        position.contract = row.contract;
        // Three outcomes are possible: an error, success without a position, and a position. The
        // error has to be ruled out before the inner optional is looked at, which is the order of
        // the branches below.
        const auto unified = option::to_unified_position(position, exchanges::GateIoOption, contracts);
        std::string got;
        if (!unified) {
            got = unified.error().message();
        } else if (!*unified) {
            got = "none";
        } else {
            const UnifiedPosition& p = **unified;
            got = std::string(zq_core::domain::name(p.position_side)) + " " +
                  platform::text::float_display(p.quantity) + " " + platform::text::float_display(p.value) + " " +
                  platform::text::float_display(p.liquidation_price);
            // The contract name is split at its first underscore, so the quote part carries the
            // rest of the option's name, "USDT-20211216-5000-P". The pair alone thus still
            // identifies the option.
            EXPECT_EQ(p.symbol, CurrencyPair("BTC", "USDT-20211216-5000-P"));
            // These figures are the same in all rows that give a position: they come from the
            // record as stated and aren't recomputed from the size or scaled by the multiplier.
            EXPECT_EQ(p.cumulative_realized_pnl, 120);
            EXPECT_EQ(p.unrealized_pnl, -320);
            EXPECT_EQ(p.leverage, 1.0);
            EXPECT_EQ(p.exchange, exchanges::GateIoOption);
        }
        EXPECT_EQ(got, row.outcome) << row.name;
    }
}

}  // namespace
}  // namespace models_inverse_option_models_test
