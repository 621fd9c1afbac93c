// Every venue's position readers, REST and stream, on one table: a position's quantity is its size, never negative,
// its side the sign (or the hedge leg), and its value is in the pair's quote currency, an inverse position's the
// face value of its contracts; its initial margin is in its market's money, an inverse position's in the coin (the
// venue's own figure where its record tells one). A flat position is Closed in one-way mode, and keeps its leg in
// hedge mode (the leg is what closed). Each record is the venue's documented one with its size and side set, or
// written from its documented fields where no recorded one is at hand (the Binance user-data stream's position).

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/account_update.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/option/models/position.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/gateio/models/account_conversion.h"
#include "ri_vevizidav/gateio/models/ws_position_conversion.h"
#include "ri_vevizidav/kucoin/models/ws_conversion.h"
#include "ri_vevizidav/okx/models/ws_position_conversion.h"
#include "support/fixtures.h"
#include "support/printers.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"

namespace position_readers_test {
namespace {

using namespace zq_core::domain;
namespace json = platform::json;
using SymbolTable = std::unordered_map<std::string, UnifiedSymbolInfo>;
using Converted = std::expected<UnifiedPosition, GeneralError>;

// One instrument of a market's table: its pair and, where orders count contracts, its contract size.
SymbolTable table(std::string name, CurrencyPair pair, std::optional<double> contract_size = std::nullopt) {
    // Only the pair and the multiplier are set; the rest of the entry keeps its defaults, so a
    // converter tested here can rely on nothing else from the table.
    UnifiedSymbolInfo info;
    info.symbol = std::move(pair);
    // Without a contract size the multiplier stays empty rather than becoming 1. The Binance
    // USD-M, Binance options and Bybit rows use it that way.
    info.quanto_multiplier = contract_size;
    // The key is the venue's own instrument name, so it has to match the symbol in the edited
    // record: a row that changes "symbol" or "instId" needs the same name here.
    return {{std::move(name), std::move(info)}};
}

// The record read as `Record` and converted by `convert`.
template <class Record, class Convert>
std::function<Converted(const std::string&)> reader(Convert convert) {
    // The converter is captured by value because the rows pass temporaries and the returned
    // function is called later, from the loop at the end of the test.
    return [convert](const std::string& text) -> Converted {
        auto record = json::from_str<Record>(text);
        // The prefix separates a record that could not be parsed from one that parsed but was
        // turned down by the converter; both end in the same error type and fail the same
        // assertion.
        if (!record) return std::unexpected(GeneralError("unread: " + record.error().display()));
        return convert(*record);
    };
}

// One row of the table. The loop loads `fixture`, passes its text through `record` to get a single
// record, gives that to `read` and compares the result with the remaining fields. Rows are filled
// by position, so a new field belongs at the end with a default.
struct Case {
    std::string name;
    // Left empty when the row writes its record itself; `record` is then called with an empty
    // body.
    std::string fixture;
    std::function<std::string(const std::string&)> record;  // the fixture's record, edited
    // Type-erased so that rows whose records are different C++ types can share one vector.
    std::function<Converted(const std::string&)> read;
    // The unit follows the venue's converter. Linear rows expect base coin, as 7 OKX contracts of
    // 0.01 give 0.07. Inverse rows differ: 125 contracts of 100 USD stay 125 for Binance COIN-M
    // but become 12500 for OKX.
    double quantity;
    PositionSide side;
    // In the quote currency and without a sign, so a short expects a positive figure here too.
    double value;
    std::optional<double> initial_margin = std::nullopt;  // none: not checked
};

// The lambdas first bind each venue's converter to a market and a symbol table, then `edit` and
// `written` produce the record text, and the loop runs every row through the same checks. To cover
// a new case, add a row; a new venue or market needs a binding as well.
TEST(PositionReaders, SizeIsTheMagnitudeSideTheSignValueInTheQuoteCurrency) {
    namespace binance = ri_vevizidav::binance;
    namespace okx = ri_vevizidav::okx;
    namespace gateio = ri_vevizidav::gateio;
    namespace kucoin = ri_vevizidav::kucoin;
    namespace bybit = ri_vevizidav::bybit;

    // USD-M amounts are already in base coin, hence no contract size. A record of -0.0125 at 26000
    // must give quantity 0.0125 and value 0.0125 × 26000 = 325; at 5x the margin is 325 / 5 = 65
    // USDT.
    const auto usdm = [](const binance::models::PositionRisk& p) {
        return binance::models::into_unified(p, exchanges::BinanceLinear, table("BTCUSDT", {"BTC", "USDT"}));
    };
    // COIN-M counts contracts of 100 USD. For -125 contracts the quantity stays 125 and the value
    // is 125 × 100 = 12500 USD, whatever the entry price. The price matters for the margin, which
    // is in coin: 12500 / 20000 / 10 = 0.0625 BTC at 10x.
    const auto coinm = [](const binance::models::PositionRisk& p) {
        return binance::models::into_unified(p, exchanges::BinanceInverse, table("BTCUSD_PERP", {"BTC", "USD"}, 100.0));
    };
    // The user-data stream's position of an account at 10x (the listener asks the leverage over REST).
    const auto coinm_stream = [](const binance::models::EventPosition& p) {
        // The written stream record has no leverage member, so 10x comes in as the last argument.
        // With it the stream row must reach the same 0.0625 BTC as the REST row with the same size
        // and price.
        return binance::models::event_into_unified(p, exchanges::BinanceInverse,
                                                   table("BTCUSD_PERP", {"BTC", "USD"}, 100.0), 1697682317038, 10.0);
    };
    // Counterpart of `edit` for rows without a fixture: the returned function ignores the body it
    // is given and hands back its own copy of the text.
    const auto written = [](std::string text) { return [text](const std::string&) { return text; }; };
    // The market and its table are copied into the returned converter, which outlives this call.
    // Linear and inverse rows share the Swap rules, so what differs between them is the market and
    // the contract size: 7 × 0.01 = 0.07 coin against 125 × 100 = 12500 USD.
    const auto okx_swap = [](Exchange market, SymbolTable symbols) {
        return [market, symbols](const okx::ws_models::Position& p) {
            return okx::ws_models::to_unified_position(p, market, symbols, okx::ws_models::PositionRules::Swap);
        };
    };
    const auto gateio_stream = [](const gateio::ws_models::PositionRules& rules) {
        // The rules are held by reference, so they have to outlive the row. The rows pass the
        // namespace-scope linear and inverse rules; a temporary would not do.
        return [&rules](const gateio::ws_models::FuturesPosition& p) {
            // The market is taken from the rules, so the two cannot disagree. On the linear market
            // -9440 contracts × 0.0001 give 0.944 BTC, while the inverse row expects its 3
            // contracts back as 3, with no multiplier applied.
            return gateio::ws_models::to_unified_position(p, rules, rules.exchange, {{"BTC_USDT", 0.0001}});
        };
    };
    // `size` selects how lots become a quantity: Multiplied turns 37 lots of 0.001 into 0.037,
    // Lots keeps 125 as 125. The linear row's value is the magnitude of currentCost, 3386.5. The
    // inverse row must not use that member, since its -0.0048 is not the expected 125 USD face
    // value.
    const auto kucoin_stream = [](Exchange market, SymbolTable symbols, kucoin::models::PositionSize size) {
        return [market, symbols, size](const kucoin::models::PositionData& p) {
            return kucoin::models::to_unified_position(p, market, symbols, size);
        };
    };
    // The REST converter takes the venue's own contract description instead of the plain
    // multiplier the stream uses; name and multiplier are the members set for it.
    gateio::models::SymbolInfoResult btc_usdt;
    btc_usdt.name = "BTC_USDT";
    btc_usdt.quanto_multiplier = 0.0001;
    // The contract description is captured by copy and put into a fresh one-entry map on each
    // call.
    const auto gateio_rest = [btc_usdt](const gateio::models::Position& p) -> Converted {
        auto position = gateio::models::to_unified_position(p, exchanges::GateIoLinear, {{"BTC_USDT", btc_usdt}});
        // The error is wrapped again because this converter's success type is not the plain
        // position that `Converted` holds.
        if (!position) return std::unexpected(position.error());
        // The converter can succeed and still hold no position. That case becomes a
        // default-constructed one, so it passes the success check in the loop and is judged by the
        // field comparisons.
        return position->value_or(UnifiedPosition{});
    };
    // REST and stream records are two types with separate overloads of the same converter name,
    // hence two near-identical bindings. The parameter type picks the overload, so swapping them
    // would test the wrong reader.
    const auto bybit_rest = [](Exchange market, SymbolTable symbols) {
        return [market, symbols](const bybit::models::PositionInfo& p) {
            return bybit::models::to_unified_position(p, market, symbols);
        };
    };
    // The linear stream row at 10x expects 13000 / 10 = 1300 USDT as margin, whereas the inverse
    // rows also divide by the price to arrive at coin.
    const auto bybit_stream = [](Exchange market, SymbolTable symbols) {
        return [market, symbols](const bybit::models::Position& p) {
            return bybit::models::to_unified_position(p, market, symbols);
        };
    };
    // Builds a function that parses a fixture, walks down `path`, sets `changes` on the object
    // found there and returns that object alone as text. Each change's value is itself JSON text:
    // R"("0.5")" sets a string and "-9440" a number, so a row must quote a value just as the venue
    // does.
    const auto edit = [](std::initializer_list<std::string_view> path,
                         std::vector<std::pair<std::string, std::string>> changes) {
        // The path is copied into owned strings because an initializer_list's array is gone once
        // the row's expression ends, long before this function runs.
        return [path = std::vector<std::string>(path.begin(), path.end()), changes](const std::string& body) {
            auto root = json::from_str<json::Value>(body);
            // `at` points into `root`, so the edits below change the parsed document in place and
            // `root` has to stay alive until the result is written out.
            json::Value* at = &*root;
            // The fixture has to contain each step of the path. With {"data", "0"} the first step
            // goes from the root object to its "data" member and the second to element 0 of that
            // list. An empty path would leave the root itself as the record.
            for (const std::string& step : path) {
                // The node decides how a step is read: in an array "0" is an index, in an object
                // it would be a member name.
                if (auto* array = at->if_array()) {
                    at = &(*array)[static_cast<std::size_t>(std::stoul(step))];
                } else {
                    at = &at->if_object()->find(step)->second;
                }
            }
            for (const auto& [key, value] : changes) {
                // Adds the member when the record lacks it and replaces it otherwise, so a row can
                // also set members the recorded message did not carry.
                at->if_object()->insert_or_assign(key, *json::from_str<json::Value>(value));
            }
            // Only the selected node is written, without the message around it, because the
            // readers parse a single record and not the venue's envelope.
            return json::to_string(*at);
        };
    };
    // Bybit's recorded position push made an inverse one-way short of 300 contracts worth 0.01092319 BTC, with
    // `more` of its members set.
    const auto bybit_inverse_short = [&edit](std::vector<std::pair<std::string, std::string>> more) {
        // The positionValue here is in BTC, yet the rows built on it expect a value of 300: the
        // face value of the contracts, not this member. The margin rows tell two sources apart as
        // well: 300 / 27464.5 / 10 is about 0.00109 BTC, ten times the 0.00010923 given as
        // positionIM, so computing the margin where the venue's figure is expected would fail.
        std::vector<std::pair<std::string, std::string>> changes = {
            {"symbol", R"("BTCUSD")"}, {"category", R"("inverse")"}, {"positionIdx", "0"},
            {"side", R"("Sell")"},     {"size", R"("300")"},         {"positionValue", R"("0.01092319")"}};
        // Appended last because `edit` applies changes in order: a member repeated in `more` would
        // win over the one above.
        changes.insert(changes.end(), more.begin(), more.end());
        return edit({"data", "0"}, std::move(changes));
    };

    // Sized positions come first, flat ones after. The sized rows are all shorts, so a sign left
    // in the quantity or value shows up as a mismatch. Where a row edits only some members, the
    // rest of its expectation, such as the 10x in the Bybit rows, rests on the recorded fixture,
    // and replacing that file can change the expected numbers.
    const std::vector<Case> cases = {
        {"Binance USD-M, REST (and its stream, which asks REST)",
         "binance/usdm/position/position-risk-v2.response.json",
         edit({"0"}, {{"positionAmt", R"("-0.0125")"}, {"entryPrice", R"("26000")"}}),
         reader<binance::models::PositionRisk>(usdm), 0.0125, PositionSide::OneWayShort, 325.0},
        {"Binance COIN-M one-way short: 125 contracts of 100 USD", "binance/coinm/position/position-risk.response.json",
         edit({"0"}, {{"symbol", R"("BTCUSD_PERP")"}, {"positionAmt", R"("-125")"}, {"entryPrice", R"("26000.5")"}}),
         reader<binance::models::PositionRisk>(coinm), 125.0, PositionSide::OneWayShort, 12500.0},
        {"Binance COIN-M hedge short", "binance/coinm/position/position-risk.response.json",
         edit({"0"}, {{"symbol", R"("BTCUSD_PERP")"},
                      {"positionAmt", R"("-125")"},
                      {"entryPrice", R"("26000.5")"},
                      {"positionSide", R"("SHORT")"}}),
         reader<binance::models::PositionRisk>(coinm), 125.0, PositionSide::HedgeShort, 12500.0},
        // The initial margin in the market's money: the quote currency on a linear market, the coin on an inverse one.
        {"Binance USD-M short of 0.0125 at 26000, 5x: its margin in USDT, REST",
         "binance/usdm/position/position-risk-v2.response.json",
         edit({"0"}, {{"positionAmt", R"("-0.0125")"}, {"entryPrice", R"("26000")"}, {"leverage", R"("5")"}}),
         reader<binance::models::PositionRisk>(usdm), 0.0125, PositionSide::OneWayShort, 325.0, 65.0},
        {"Binance COIN-M short of 125 contracts of 100 USD at 20000, 10x: its margin in BTC, REST",
         "binance/coinm/position/position-risk.response.json",
         edit({"0"}, {{"symbol", R"("BTCUSD_PERP")"},
                      {"positionAmt", R"("-125")"},
                      {"entryPrice", R"("20000")"},
                      {"leverage", R"("10")"}}),
         reader<binance::models::PositionRisk>(coinm), 125.0, PositionSide::OneWayShort, 12500.0, 0.0625},
        {"Binance COIN-M short of 125 contracts of 100 USD at 20000, 10x: its margin in BTC, stream", "",
         written(R"({"s":"BTCUSD_PERP","pa":"-125","ep":"20000","cr":"0","up":"0","mt":"cross","iw":"0","ps":"BOTH"})"),
         reader<binance::models::EventPosition>(coinm_stream), 125.0, PositionSide::OneWayShort, 12500.0, 0.0625},
        {"Binance options", "binance/options/position/position.response.json", edit({"0"}, {{"side", R"("BOTH")"}}),
         reader<binance::option::models::PositionRisk>([](const binance::option::models::PositionRisk& p) {
             // The side is set to BOTH while a one-way short is expected, so the direction has to
             // come from the record's amount and not from its side member. The table key must stay
             // equal to the symbol in the fixture, as this row does not edit it.
             return binance::option::models::into_unified(p, exchanges::BinanceOption,
                                                          table("BTC-200730-9000-C", {"BTC", "USDT"}));
         }),
         0.1, PositionSide::OneWayShort, 100.0},
        {"OKX linear one-way short, stream", "okx/v5/ws/private/positions.push.json",
         edit({"data", "0"}, {{"instId", R"("BTC-USDT-SWAP")"},
                              {"instType", R"("SWAP")"},
                              {"pos", R"("-7")"},
                              {"posSide", R"("net")"},
                              {"notionalUsd", R"("1820.5")"}}),
         reader<okx::ws_models::Position>(
             okx_swap(exchanges::OkxLinear, table("BTC-USDT-SWAP", {"BTC", "USDT"}, 0.01))),
         0.07, PositionSide::OneWayShort, 1820.5},
        {"OKX linear hedge short, stream", "okx/v5/ws/private/positions.push.json",
         edit({"data", "0"}, {{"instId", R"("BTC-USDT-SWAP")"},
                              {"pos", R"("7")"},
                              {"posSide", R"("short")"},
                              {"notionalUsd", R"("1820.5")"}}),
         reader<okx::ws_models::Position>(
             okx_swap(exchanges::OkxLinear, table("BTC-USDT-SWAP", {"BTC", "USDT"}, 0.01))),
         0.07, PositionSide::HedgeShort, 1820.5},
        {"OKX inverse one-way short: 125 contracts of 100 USD, stream", "okx/v5/ws/private/positions.push.json",
         edit({"data", "0"}, {{"instId", R"("BTC-USD-SWAP")"}, {"pos", R"("-125")"}, {"posSide", R"("net")"}}),
         reader<okx::ws_models::Position>(
             okx_swap(exchanges::OkxInverse, table("BTC-USD-SWAP", {"BTC", "USD"}, 100.0))),
         12500.0, PositionSide::OneWayShort, 12500.0},
        {"Gate.io USDT-settled, REST", "gateio/futures/positions.response.json", edit({"0"}, {}),
         reader<gateio::models::Position>(gateio_rest), 0.944, PositionSide::OneWayShort, 0.944 * 3779.55},
        {"Gate.io USDT-settled, stream", "gateio/ws/futures/positions.push.json",
         edit({"result", "0"}, {{"contract", R"("BTC_USDT")"}, {"size", "-9440"}}),
         reader<gateio::ws_models::FuturesPosition>(gateio_stream(gateio::ws_models::linear_position_rules)), 0.944,
         PositionSide::OneWayShort, 0.944 * 40000.36666661111},
        {"Gate.io BTC-settled short of 3 contracts of 1 USD, stream", "gateio/ws/futures/positions.push.json",
         edit({"result", "0"}, {{"size", "-3"}}),
         reader<gateio::ws_models::FuturesPosition>(gateio_stream(gateio::ws_models::inverse_position_rules)), 3.0,
         PositionSide::OneWayShort, 3.0},
        {"KuCoin linear short, stream", "kucoin/futures/ws/private/position.push.json",
         edit({"data"}, {{"currentQty", "-37"}, {"currentCost", "-3386.5"}}),
         reader<kucoin::models::PositionData>(kucoin_stream(exchanges::KucoinLinear,
                                                            table("XBTUSDTM", {"BTC", "USDT"}, 0.001),
                                                            kucoin::models::PositionSize::Multiplied)),
         0.037, PositionSide::OneWayShort, 3386.5},
        {"KuCoin inverse short of 125 contracts of 1 USD, stream", "kucoin/futures/ws/private/position.push.json",
         edit({"data"}, {{"symbol", R"("XBTUSDM")"}, {"currentQty", "-125"}, {"currentCost", "-0.0048"}}),
         reader<kucoin::models::PositionData>(kucoin_stream(
             exchanges::KucoinInverse, table("XBTUSDM", {"BTC", "USD"}, 1.0), kucoin::models::PositionSize::Lots)),
         125.0, PositionSide::OneWayShort, 125.0},
        {"Bybit inverse short of 300 contracts of 1 USD, its margin as Bybit tells it in BTC, REST",
         "bybit/v5/position/list.inverse.response.json", edit({"result", "list", "0"}, {}),
         reader<bybit::models::PositionInfo>(bybit_rest(exchanges::BybitInverse, table("BTCUSD", {"BTC", "USD"}))),
         300.0, PositionSide::OneWayShort, 300.0, 0.00010923},
        {"Bybit inverse short of 300 contracts of 1 USD at 27464.5, 10x, no margin told: in BTC, REST",
         "bybit/v5/position/list.inverse.response.json",
         edit({"result", "list", "0"}, {{"avgPrice", R"("27464.5")"}, {"positionIM", R"("")"}}),
         reader<bybit::models::PositionInfo>(bybit_rest(exchanges::BybitInverse, table("BTCUSD", {"BTC", "USD"}))),
         300.0, PositionSide::OneWayShort, 300.0, 300.0 / 27464.5 / 10.0},
        {"Bybit linear short of 0.5 at 26000, 10x: its margin in USDT, stream",
         "bybit/v5/ws/private/position.push.json",
         edit({"data", "0"}, {{"positionIdx", "0"},
                              {"side", R"("Sell")"},
                              {"size", R"("0.5")"},
                              {"entryPrice", R"("26000")"},
                              {"positionValue", R"("13000")"}}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitLinear, table("BTCUSDT", {"BTC", "USDT"}))), 0.5,
         PositionSide::OneWayShort, 13000.0, 1300.0},
        {"Bybit inverse short of 300 contracts, its margin as Bybit tells it in BTC, stream",
         "bybit/v5/ws/private/position.push.json",
         bybit_inverse_short({{"entryPrice", R"("27464.5")"}, {"positionIM", R"("0.00010923")"}}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitInverse, table("BTCUSD", {"BTC", "USD"}))), 300.0,
         PositionSide::OneWayShort, 300.0, 0.00010923},
        {"Bybit inverse short of 300 contracts at 27464.5, 10x, no margin told: in BTC, stream",
         "bybit/v5/ws/private/position.push.json",
         bybit_inverse_short({{"entryPrice", R"("27464.5")"}, {"positionIM", R"("")"}}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitInverse, table("BTCUSD", {"BTC", "USD"}))), 300.0,
         PositionSide::OneWayShort, 300.0, 300.0 / 27464.5 / 10.0},
        {"Bybit linear short, stream", "bybit/v5/ws/private/position.push.json",
         edit({"data", "0"},
              {{"positionIdx", "0"}, {"side", R"("Sell")"}, {"size", R"("0.5")"}, {"positionValue", R"("13000")"}}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitLinear, table("BTCUSDT", {"BTC", "USDT"}))), 0.5,
         PositionSide::OneWayShort, 13000.0},
        {"Bybit inverse short, stream", "bybit/v5/ws/private/position.push.json", bybit_inverse_short({}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitInverse, table("BTCUSD", {"BTC", "USD"}))), 300.0,
         PositionSide::OneWayShort, 300.0},
        // Flat: Closed in one-way mode, the leg kept in hedge mode.
        {"Binance USD-M flat one-way", "binance/usdm/position/position-risk-v2.response.json",
         edit({"0"}, {{"positionAmt", R"("0")"}, {"positionSide", R"("BOTH")"}}),
         reader<binance::models::PositionRisk>(usdm), 0.0, PositionSide::Closed, 0.0},
        {"Binance COIN-M flat hedge long", "binance/coinm/position/position-risk.response.json",
         edit({"0"}, {{"symbol", R"("BTCUSD_PERP")"}, {"positionAmt", R"("0")"}, {"positionSide", R"("LONG")"}}),
         reader<binance::models::PositionRisk>(coinm), 0.0, PositionSide::HedgeLong, 0.0},
        {"OKX linear flat one-way, stream", "okx/v5/ws/private/positions.push.json",
         edit({"data", "0"},
              {{"instId", R"("BTC-USDT-SWAP")"}, {"pos", R"("0")"}, {"posSide", R"("net")"}, {"notionalUsd", R"("")"}}),
         reader<okx::ws_models::Position>(
             okx_swap(exchanges::OkxLinear, table("BTC-USDT-SWAP", {"BTC", "USDT"}, 0.01))),
         0.0, PositionSide::Closed, 0.0},
        {"OKX linear flat hedge long, stream", "okx/v5/ws/private/positions.push.json",
         edit(
             {"data", "0"},
             {{"instId", R"("BTC-USDT-SWAP")"}, {"pos", R"("0")"}, {"posSide", R"("long")"}, {"notionalUsd", R"("")"}}),
         reader<okx::ws_models::Position>(
             okx_swap(exchanges::OkxLinear, table("BTC-USDT-SWAP", {"BTC", "USDT"}, 0.01))),
         0.0, PositionSide::HedgeLong, 0.0},
        {"Gate.io USDT-settled flat hedge long, REST", "gateio/futures/positions.response.json",
         edit({"0"}, {{"size", "0"}, {"mode", R"("dual_long")"}}), reader<gateio::models::Position>(gateio_rest), 0.0,
         PositionSide::HedgeLong, 0.0},
        {"Gate.io USDT-settled flat one-way, REST", "gateio/futures/positions.response.json",
         edit({"0"}, {{"size", "0"}, {"mode", R"("single")"}}), reader<gateio::models::Position>(gateio_rest), 0.0,
         PositionSide::Closed, 0.0},
        {"Gate.io USDT-settled flat hedge short, stream", "gateio/ws/futures/positions.push.json",
         edit({"result", "0"}, {{"contract", R"("BTC_USDT")"}, {"size", "0"}, {"mode", R"("dual_short")"}}),
         reader<gateio::ws_models::FuturesPosition>(gateio_stream(gateio::ws_models::linear_position_rules)), 0.0,
         PositionSide::HedgeShort, 0.0},
        {"Bybit linear flat hedge sell leg, stream (the recorded one)", "bybit/v5/ws/private/position.push.json",
         edit({"data", "0"}, {}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitLinear, table("BTCUSDT", {"BTC", "USDT"}))), 0.0,
         PositionSide::HedgeShort, 0.0},
        {"Bybit linear flat one-way, stream", "bybit/v5/ws/private/position.push.json",
         edit({"data", "0"}, {{"positionIdx", "0"}}),
         reader<bybit::models::Position>(bybit_stream(exchanges::BybitLinear, table("BTCUSDT", {"BTC", "USDT"}))), 0.0,
         PositionSide::Closed, 0.0},
    };
    // A mismatch in a field is reported and the loop goes on, but a failed conversion ends the
    // whole test, so the rows after it are not run.
    for (const auto& c : cases) {
        // Every row fails on the same source lines; the trace is what puts the row's name into the
        // message.
        SCOPED_TRACE(c.name);
        std::string body;
        if (!c.fixture.empty()) {
            KN_LOAD_FIXTURE(recorded, c.fixture);
            // Copied out because `recorded` lives only inside this block.
            body = *recorded;
        }
        // Kept in a variable so that a failed conversion can print the exact record that was read.
        const std::string text = c.record(body);
        auto position = c.read(text);
        // The streamed part is evaluated only when the assertion fails, which is what allows
        // error() here: an expected that holds a value has no error to read.
        ASSERT_TRUE(position) << position.error().message() << "\n" << text;
        // The comparison tolerates a few units in the last place, because expected figures such as
        // 0.944 are typed as decimals while the converter gets there by multiplying, here 9440 ×
        // 0.0001.
        EXPECT_DOUBLE_EQ(position->quantity, c.quantity);
        // Checked apart from the quantity, as flat positions need it: with quantity 0 the side
        // alone tells Closed from a hedge leg that was closed.
        EXPECT_EQ(position->position_side, c.side);
        EXPECT_DOUBLE_EQ(position->value, c.value);
        // Rows without an expected margin skip this check, so a wrong margin in them goes
        // unreported; give the figure when a change touches the margin calculation.
        if (c.initial_margin) {
            EXPECT_DOUBLE_EQ(position->initial_margin, *c.initial_margin);
        }
    }
}

}  // namespace
}  // namespace position_readers_test
