// A record of an instrument listed after a client or stream was built, on every road that reads one (each venue's
// REST lists and each private stream, through the factory, against the venues' stand-ins): the market's instrument
// list is asked again, once, and the record is read under the new instrument's pair. One row per road, each named:
// a road that leaves the record out, fails it, or never asks the list again fails by its name; a market of the
// registry with a REST client and neither a row nor a reason why it has none (market_rows.h) fails by its name.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "platform/text/display.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "support/fixtures.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace listed_since_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;

// A recorded push with its head's members replaced (`head`: an object's key, then its members) and its first
// record's (`record` names where the records are: a list, or the one record itself).
std::string edited(std::string_view fixture, const json::Value::Object& head, std::string_view record,
                   const json::Value::Object& changes) {
    // The body is parsed afresh on each call, so one edit never shows in the next push made from
    // the same recording.
    json::Value body = support::fixture_json(fixture);
    auto& object = *body.if_object();
    // A head value that is an object is merged, and anything else is set whole. In okx_position,
    // "arg" gets a new channel and instType while the other members it was recorded with stay, and
    // "eventType" is simply put at the top level.
    for (const auto& [key, value] : head) {
        if (const auto* members = value.if_object()) {
            // The recording must already hold an object under this key, since the members are
            // written into it and no object is made for them.
            for (const auto& [member, set] : *members) object[key].if_object()->insert_or_assign(member, set);
        } else {
            object.insert_or_assign(key, value);
        }
    }
    json::Value* records = &object[std::string(record)];
    // The list must have at least one element, as its front is the one changed. Where `record`
    // names the record itself, that object is changed directly, so callers pass "data" or "result"
    // without saying which shape the venue uses. Further records of a list stay as recorded.
    json::Value* first = records->if_array() != nullptr ? &records->if_array()->front() : records;
    // Members not named in `changes` keep their recorded values, so the reader still meets a full
    // record of the venue's shape.
    for (const auto& [key, value] : changes) first->if_object()->insert_or_assign(key, value);
    return json::to_string(body);
}

// `body` (a recorded answer, or the stand-in's own record) with a copy of the first element of its list at `where`
// (object keys from the top; none: the body is the list), `changes` made, added at the list's end: a list that names an
// instrument beside the recorded ones, or a record of it in place of the recorded ones (`alone`).
std::string with_added(json::Value body, const std::vector<std::string>& where, const json::Value::Object& changes,
                       bool alone = false) {
    // The pointer walks inside `body`, this function's own copy, so the additions land in the text
    // returned at the end and the caller's value is untouched. With {"data", "symbols"} it goes
    // from the body to its "data" and then to the list under "symbols"; with no keys it stays on
    // the body.
    json::Value* list = &body;
    for (const std::string& key : where) list = &(*list->if_object())[key];
    auto& elements = *list->if_array();
    // A copy, taken before the list is cleared below: with `alone` the recorded elements are gone
    // by the time the new one is added. The list must not be empty, because its first element is
    // the pattern for the new one.
    json::Value added = elements.front();
    for (const auto& [key, value] : changes) added.if_object()->insert_or_assign(key, value);
    if (alone) elements.clear();
    // The new element goes last, which matters to rest_road: it takes the last record of what was
    // read as the road's result.
    elements.push_back(std::move(added));
    return json::to_string(body);
}

// What a road made of its record of the new instrument: the pair it read it under, or why not; and how many times
// the instrument list was asked after the client was built.
struct Outcome {
    // Empty when the road read nothing it could report; `failure` then says why. A REST road puts
    // here whatever pair its last record had, right or wrong, while a stream road sets it just
    // when the expected pair came.
    std::optional<std::string> pair;
    std::string failure;
    // Stays 0 when a road stops before its read, so such a road fails the count as well as the
    // pair.
    std::size_t asks = 0;
};

// One row of the table. The rows are brace-initialised in member order, so a new member belongs at
// the end with a default, as list_requests has, or the existing rows must all change.
struct Road {
    Exchange market;
    std::string name;
    // The text depends on what the road reads. Positions and stream records are shown through
    // text::display, as "NEWA/USDT"; REST open orders give the symbol they carry, as
    // "NEWA-USDT-SWAP" or "DOT_USDT".
    std::string pair;  // the new instrument's, as read
    // Called with the row's own `pair`. Rows whose venue name is the same text use it to list the
    // instrument too; stream rows use it to know which record to wait for; the others ignore it
    // and leave the comparison to the test's loop.
    std::function<Outcome(const std::string& pair)> read;
    // The requests of one asking of the list (one per family, by family; Gate.io's options one per underlying).
    std::size_t list_requests = 1;
};

// Holds what the roads share: the runtime their coroutines run on, the log capture, and the two
// helpers' order of steps. That order is the point of the test: connect, count the list requests,
// list the instrument, then read or push. Listing it any earlier would let the first load of the
// list find it, and no second asking would be needed.
class ListedSince : public ::testing::Test {
protected:
    template <class T>
    T run(platform::async::Awaitable<T> task) {
        // Blocks the test thread until the task is done, with 20 seconds as the limit. Coroutines
        // that take a client by reference rely on this wait: the client is a local of the calling
        // helper and outlives the call.
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // The pairs of a REST list, or its error: the client built first, then `listed` (the venue lists the new
    // instrument and holds its record), then the list read; `requests` counts the instrument requests.
    template <class Read>
    Outcome rest_road(const ExchangeCredentials& credentials, const std::function<void()>& listed,
                      const std::function<std::size_t()>& requests, Read read) {
        // A cache made for this one road, so an instrument list kept by an earlier road's client
        // is not handed to this one.
        const SharedCache cache = new_string_cache(100);
        auto client = run(create_rest_client(credentials, cache));
        if (!client) return {std::nullopt, "no client: " + client.error().message(), 0};
        const auto before = requests();
        listed();
        Outcome outcome;
        // The client is held by pointer inside the result, hence the two dereferences: the first
        // takes the pointer, the second the client that `read` gets.
        auto pairs = run(read(**client));
        if (pairs) {
            // The last record is the one judged, as the new instrument's record is either the one
            // record answered or the last of them. An empty list leaves the pair unset, and the
            // line below gives that its own wording, apart from an error.
            outcome.pair = pairs->empty() ? std::nullopt : std::optional(pairs->back());
            if (pairs->empty()) outcome.failure = "nothing read";
        } else {
            outcome.failure = pairs.error();
        }
        // Taken before the client is closed, so nothing that closing may send can enter the count.
        outcome.asks = requests() - before;
        run((*client)->close());
        return outcome;
    }

    // The pair of the stream's position push of the new instrument: the stream opened first, then `listed`, then
    // `push()` pushed.
    Outcome position_road(const ExchangeCredentials& credentials, const std::function<void()>& listed,
                          const std::function<std::size_t()>& requests, const std::function<bool()>& push,
                          const std::string& pair) {
        const SharedCache cache = new_string_cache(100);
        // The listener stays in this frame while stream_road runs inside the return statement, so
        // the stream is not dropped while its receiver is being read.
        auto listener = run(create_position_listener(credentials, std::nullopt, retry, {}, std::nullopt, cache));
        if (!listener) return {std::nullopt, "no stream: " + listener.error().to_string(), 0};
        auto receiver = run((*listener)->unified_position_listener());
        if (!receiver) return {std::nullopt, "not started: " + receiver.error().to_string(), 0};
        // An item of the position stream is itself the range of records, so the accessor hands it
        // back unchanged. The reference return type keeps it from being copied.
        return stream_road(
            *receiver, [](const auto& item) -> const auto& { return item; }, "position", listed, requests, push, pair);
    }

    // The pair of the Bybit order stream's update of the new instrument.
    Outcome order_road(const ExchangeCredentials& credentials, const std::function<void()>& listed,
                       const std::function<std::size_t()>& requests, const std::function<bool()>& push,
                       const std::string& pair) {
        const SharedCache cache = new_string_cache(100);
        // Differs from the position road in its retry settings, order_retry in place of retry, and
        // in the kind of listener; the steps after it are the same.
        auto listener =
            run(create_order_update_listener(credentials, std::nullopt, order_retry, {}, std::nullopt, cache));
        if (!listener) return {std::nullopt, "no stream: " + listener.error().to_string(), 0};
        auto receiver = run((*listener)->unified_order_update_listener());
        if (!receiver) return {std::nullopt, "not started: " + receiver.error().message(), 0};
        // An item of the order stream wraps its records in `updates`, so the accessor reaches into
        // it; stream_road then loops over both kinds of stream alike.
        return stream_road(
            *receiver, [](const auto& item) -> const auto& { return item.updates; }, "update", listed, requests, push,
            pair);
    }

    // What a started stream made of the push of the new instrument: `listed`, then `push()` pushed, then its
    // items' records (`records` of an item) read until one is of `pair`.
    template <class Receiver, class Records>
    Outcome stream_road(Receiver& receiver, Records records, const std::string& record,
                        const std::function<void()>& listed, const std::function<std::size_t()>& requests,
                        const std::function<bool()>& push, const std::string& pair) {
        // The stream has been opened by now, so the list requests made for opening it are not
        // counted.
        const auto before = requests();
        listed();
        // The push comes after `listed`, because the stream may ask the list again as soon as the
        // record arrives, and the instrument has to be there by then. A push that reports false
        // ends the road at once instead of waiting for an item that will not come.
        if (!push()) return {std::nullopt, "not pushed", 0};
        Outcome outcome;
        std::string seen;
        // Items without the wanted pair are passed over, so records of other instruments that
        // arrive first do not fail the road.
        while (!outcome.pair) {
            // The five seconds are for one item, not for the loop: each item received starts a new
            // wait. A wait that brings nothing usable ends the loop with the pair still unset.
            auto item = support::receive_in_time(pool, receiver, 5s);
            if (!item || !*item) break;
            for (const auto& one : records(**item)) {
                const auto shown = platform::text::display(one.symbol);
                if (shown == pair) outcome.pair = shown;
                // Keeps the name of each record seen, for the failure text. If just a BTC/USDT
                // position came, it reads "no position of it came (BTC/USDT )", which tells a
                // record left out from a stream that stayed silent, where the brackets are empty.
                seen += shown + " ";
            }
        }
        if (!outcome.pair) outcome.failure = "no " + record + " of it came (" + seen + ")\n" + capture->report();
        // Counted on failure too, so the message about the pair comes with a true count: 0 asks
        // means the list was not asked again, while the expected number means it was asked but the
        // record was still not delivered.
        outcome.asks = requests() - before;
        return outcome;
    }

    // The test clears this before each road, so the report added to a stream's failure holds the
    // log of that road and not of earlier ones.
    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 5s};
    zq_core::client::ws::WsRetryConfig order_retry{{1, 1h}, 5s};
    // Declared last and so destroyed first: the runtime is gone before the log capture and the
    // retry settings declared above it.
    platform::async::Runtime pool{2};
};

using Pairs = std::expected<std::vector<std::string>, std::string>;

// The symbols of the open orders (of `pair` where a venue lists them by pair), or the list's error.
platform::async::Awaitable<Pairs> open_order_pairs(const UnifiedRestClient& client,
                                                   std::optional<CurrencyPair> pair = std::nullopt) {
    // The pair is moved into the call. Gate.io's rows pass one, while the OKX and KuCoin rows
    // leave it unset and ask for the open orders of the whole account.
    auto orders = co_await client.get_open_orders(std::move(pair), std::nullopt);
    // The error is turned into text here, so rest_road can put it in Outcome::failure without
    // knowing the venue's error type.
    if (!orders) co_return std::unexpected(orders.error().to_string());
    std::vector<std::string> pairs;
    // An order without a symbol gives an empty string and is not skipped, so it still counts as a
    // record read and fails the comparison visibly.
    for (const auto& order : *orders) pairs.push_back(order.symbol.value_or(""));
    co_return pairs;
}

platform::async::Awaitable<Pairs> position_pairs(const UnifiedRestClient& client) {
    // Asked without a filter: naming the new instrument in the request would give the client its
    // pair beforehand, and the road is to learn it from the record.
    auto positions = co_await client.get_open_positions(std::nullopt, std::nullopt);
    if (!positions) co_return std::unexpected(positions.error().to_string());
    std::vector<std::string> pairs;
    // A position's symbol is a pair and not the venue's text, so this is where the instrument list
    // shows its work: "NEWAUSDT" must have been split into "NEWA/USDT" by then.
    for (const auto& position : *positions) pairs.push_back(platform::text::display(position.symbol));
    co_return pairs;
}

TEST_F(ListedSince, ARecordOfAnInstrumentListedAfterConnectIsReadOnEveryRoad) {
    auto& bybit_rest = bybit_stand_ins().bybit;
    auto& bybit_stream = bybit_stand_ins().bybit_stream;
    auto& okx_rest = okx_stand_ins().okx;
    auto& okx_stream = okx_stand_ins().okx_stream;
    auto& kucoin_rest = kucoin_stand_ins().kucoin;
    auto& kucoin_stream = kucoin_stand_ins().kucoin_stream;
    auto& gateio_rest = gateio_stand_ins().gateio;
    auto& gateio_stream = gateio_stand_ins().gateio_stream;
    auto& binance_rest = binance_stand_ins().binance;
    auto& binance_stream = binance_stand_ins().binance_stream;
    // Set up before the roads are run, as each road builds its client or stream before its own
    // `listed` step changes an answer.
    binance_rest.serve_recorded_usdm_bodies();
    binance_rest.serve_listen_keys();

    const auto bybit_asks = [&] { return bybit_rest.requests("/v5/market/instruments-info").size(); };
    const auto okx_asks = [&] { return okx_rest.requests("/api/v5/public/instruments").size(); };
    const auto kucoin_asks = [&] { return kucoin_rest.futures_requests("/api/v1/contracts/active").size(); };
    const auto gateio_asks = [&] { return gateio_rest.requests("/api/v4/futures/usdt/contracts").size(); };
    const auto binance_asks = [&] { return binance_rest.requests("/fapi/v1/exchangeInfo").size(); };
    // Binance USD-M lists `symbol` (BTCUSDT's record under its name and base) beside the recorded ones.
    const auto binance_lists = [&](const std::string& symbol, const std::string& base) {
        // Starts from the recording each time, so the list made for NEWB does not name NEWA.
        // Symbols do not pile up between the Binance rows.
        json::Value info = support::fixture_json("binance/usdm/general/exchange-info.response.json");
        auto& symbols = *(*info.if_object())["symbols"].if_array();
        json::Value added = symbols.front();
        (*added.if_object())["symbol"] = json::Value(symbol);
        (*added.if_object())["pair"] = json::Value(symbol);
        (*added.if_object())["baseAsset"] = json::Value(base);
        symbols.push_back(std::move(added));
        // Replaces the whole answer of the route, so the change has to be serialised from `info`
        // after the new symbol was pushed into its list.
        binance_rest.set_body("GET /fapi/v1/exchangeInfo", json::to_string(info));
    };
    const auto binance_position = [](const std::string& symbol) {
        // A single position record with the symbol filled in and an amount of 2, without the
        // enclosing list: callers add the brackets. Binance's linear REST row uses it, and so do
        // the MEXC and Bitmart rows through venue_position_road.
        return R"({"symbol":")" + symbol +
               R"(","positionAmt":"2","entryPrice":"100.0","markPrice":"101.0","unRealizedProfit":"1.0",)"
               R"("liquidationPrice":"0","leverage":"10","maxNotionalValue":"1000000","marginType":"cross",)"
               R"("isolatedMargin":"0.0","isAutoAddMargin":"false","positionSide":"BOTH","notional":"100",)"
               R"("isolatedWallet":"0","updateTime":1625474304765})";
    };

    // Each road lists an instrument of its own, so that none finds another's listed already.
    const auto bybit_linear = [](std::string symbol, std::string base) {
        return support::BybitInstrument{std::move(symbol), std::move(base), "USDT"};
    };
    const auto bybit_option = [](std::string symbol) {
        return support::BybitInstrument{std::move(symbol), "BTC",  "USDC",         "0.01", "100", "5",
                                        "option",          "Call", "1774598400000"};
    };
    const auto bybit_position = [&](const std::string& symbol, const std::string& category) {
        // Side and size are set along with the names, so the push is a long position of 0.5
        // whatever the recorded one held.
        return edited("bybit/v5/ws/private/position.push.json", {}, "data",
                      {{"symbol", json::Value(symbol)},
                       {"category", json::Value(category)},
                       {"side", json::Value("Buy")},
                       {"size", json::Value("0.5")}});
    };
    const auto bybit_order = [&](const std::string& symbol, const std::string& category) {
        // The order id is built from the symbol, as "listed-since-NEWCUSDT", so the pushes of the
        // linear and the option row are different orders and neither repeats the recorded one.
        return edited("bybit/v5/ws/private/order.push.json", {}, "data",
                      {{"symbol", json::Value(symbol)},
                       {"category", json::Value(category)},
                       {"orderId", json::Value("listed-since-" + symbol)}});
    };
    const auto bybit_positions_result = [](const std::string& symbol, const std::string& category) {
        // The category stands beside the list and not in the record, and must be that of the
        // road's market: "linear" or "option". The list holds the new instrument's record alone.
        return R"({"category":")" + category +
               R"(","nextPageCursor":"","list":[{"positionIdx":0,"tradeMode":0,)"
               R"("riskId":1,"riskLimitValue":"2000000","symbol":")" +
               symbol +
               R"(","side":"Buy","size":"0.5","avgPrice":"30000","positionValue":"15000","autoAddMargin":0,)"
               R"("positionStatus":"Normal","leverage":"10","markPrice":"30100","liqPrice":"","bustPrice":"0.00",)"
               R"("positionIM":"1500","positionMM":"75","tpslMode":"Full","takeProfit":"0.00","stopLoss":"0.00",)"
               R"("trailingStop":"0.00","unrealisedPnl":"50","cumRealisedPnl":"0","createdTime":"1676538056258",)"
               R"("updatedTime":"1697673600012"}]})";
    };
    const auto okx_position = [&](const std::string& inst_id, const std::string& inst_type) {
        // The head changes as well as the record, because the push names its instrument type in
        // "arg": "SWAP" for the linear row and "OPTION" for the option row.
        return edited("okx/v5/ws/private/positions.push.json",
                      {{"arg", json::Value(json::Value::Object{{"channel", json::Value("positions")},
                                                               {"instType", json::Value(inst_type)}})},
                       {"eventType", json::Value("event_update")}},
                      "data",
                      {{"instId", json::Value(inst_id)},
                       {"pos", json::Value("5")},
                       {"availPos", json::Value("5")},
                       {"posSide", json::Value("net")},
                       {"mgnMode", json::Value("cross")}});
    };
    const auto kucoin_position = [&](const std::string& symbol) {
        return edited("kucoin/futures/ws/private/position.push.json", {}, "data",
                      {{"symbol", json::Value(symbol)}, {"currentQty", json::Value(4)}});
    };
    const auto gateio_position = [&](const std::string& contract) {
        return edited("gateio/ws/futures/positions.push.json", {}, "result",
                      {{"contract", json::Value(contract)}, {"size", json::Value(3)}, {"mode", json::Value("single")}});
    };
    // Wrapped in lambdas so that both can be called with the client alone. A pointer to
    // open_order_pairs would lose the default of its second parameter, and rest_road passes one
    // argument.
    const auto positions = [](const UnifiedRestClient& client) { return position_pairs(client); };
    const auto open_orders = [](const UnifiedRestClient& client) { return open_order_pairs(client); };
    // An OKX open order of an instrument listed since the client was built.
    const auto okx_open_order = [&](Exchange exchange, const std::string& inst_id) {
        return rest_road(
            factory_stand_ins::account(exchange),
            [&] {
                // Instrument and order are added in the same step, after the client is built. An
                // order there without its instrument could not be resolved by asking the list
                // again.
                okx_rest.list_instrument(inst_id);
                okx_rest.add_open_orders(inst_id, 1);
            },
            okx_asks, open_orders);
    };

    // The next answer on a route of one of these stand-ins.
    const auto answer_next = [](auto& stand_in, std::string path, std::string body) {
        // Scripts one coming answer and not a lasting one. It therefore has to be called inside a
        // road's `listed` step: scripted before the client was built, a list answer would be used
        // up by the client's first load, and the second asking would not name the new instrument.
        stand_in.answer_next(std::move(path), support::ScriptedResponse{.body = std::move(body)});
    };
    auto& mexc_rest = mexc_stand_ins().mexc;
    auto& bitmart_rest = bitmart_stand_ins().bitmart;
    binance_rest.serve_recorded_coinm_bodies();
    binance_rest.serve_recorded_option_bodies();
    mexc_rest.serve_recorded_futures_bodies();
    bitmart_rest.serve_recorded_futures_bodies();
    const auto copy_trade_asks = [&] {
        // Copy trading has an instrument list on a path of its own, so its row cannot count with
        // bybit_asks.
        return bybit_rest.requests("/contract/v3/public/copytrading/symbol/list").size();
    };
    const auto gateio_spot_asks = [&] { return gateio_rest.requests("/api/v4/spot/currency_pairs").size(); };
    const auto gateio_option_asks = [&] { return gateio_rest.requests("/api/v4/options/contracts").size(); };
    const auto mexc_asks = [&] { return mexc_rest.requests("/api/v1/contract/detail").size(); };
    const auto bitmart_asks = [&] { return bitmart_rest.requests("/contract/public/details").size(); };
    // Gate.io's spot list names `pair` (the recorded pair's record under its name) beside the recorded ones, and the
    // account holds an open order of it.
    const auto gateio_spot_road = [&](Exchange market, const std::string& base) {
        // Used by the spot and the spot margin row, with bases of their own. For "SOL", the list
        // gains "SOL_USDT", the account gets an order of it, the open orders are asked for by the
        // pair SOL and USDT, and the symbol read back is "SOL_USDT".
        return rest_road(
            factory_stand_ins::account(market),
            [&, base] {
                // The answer of this route is a bare list, so the path of keys is empty and the
                // copy is added to the body itself.
                answer_next(gateio_rest, "/api/v4/spot/currency_pairs",
                            with_added(support::fixture_json("gateio/spot/currency-pairs.response.json"), {},
                                       {{"id", json::Value(base + "_USDT")}, {"base", json::Value(base)}}));
                gateio_rest.add_open_orders(base + "_USDT", 1, true);
            },
            gateio_spot_asks,
            [base](const UnifiedRestClient& client) { return open_order_pairs(client, CurrencyPair(base, "USDT")); });
    };
    // A position of the USD-M form's record (`symbol`), as MEXC's and Bitmart's futures answer it, of a contract their
    // list (`list_path`, the answer `contracts` with the contract `changes` make of its first added) names since.
    const auto venue_position_road = [&](Exchange market, auto& stand_in, std::string list_path, std::string contracts,
                                         std::vector<std::string> where, json::Value::Object changes,
                                         std::string symbol, std::function<std::size_t()> asks) {
        // The symbol is given apart from the contract changes because the two answers may spell it
        // differently: on MEXC the list says "NEWA_USDT" while the position says "NEWAUSDT", and
        // the pair expected is "NEWA/USDT".
        return rest_road(
            factory_stand_ins::account(market),
            [&, list_path, contracts, where, changes, symbol] {
                // The text is parsed and rebuilt when the road runs, with the new contract after
                // the recorded ones, so the second answer still names what the first one did.
                answer_next(stand_in, list_path,
                            with_added(json::from_str<json::Value>(contracts).value(), where, changes));
                answer_next(stand_in, "/fapi/v2/positionRisk", "[" + binance_position(symbol) + "]");
            },
            asks, positions);
    };

    const std::vector<Road> roads = {
        {exchanges::BybitLinear, "Bybit linear REST positions", "NEWA/USDT",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::BybitLinear),
                 [&] {
                     bybit_rest.list_instrument(bybit_linear("NEWAUSDT", "NEWA"));
                     bybit_rest.set_result("/v5/position/list", bybit_positions_result("NEWAUSDT", "linear"));
                 },
                 bybit_asks, positions);
         }},
        {exchanges::BybitOption, "Bybit option REST positions", "BTC/27MAR26-81000-C",
         [&](const std::string&) {
             // An option's name keeps its hyphens apart from the first: "BTC-27MAR26-81000-C" is
             // shown as "BTC/27MAR26-81000-C", the base before the slash and the rest of the
             // contract after it.
             return rest_road(
                 factory_stand_ins::account(exchanges::BybitOption),
                 [&] {
                     bybit_rest.list_instrument(bybit_option("BTC-27MAR26-81000-C"));
                     bybit_rest.set_result("/v5/position/list",
                                           bybit_positions_result("BTC-27MAR26-81000-C", "option"));
                 },
                 bybit_asks, positions);
         }},
        {exchanges::BybitLinear, "Bybit linear position stream", "NEWB/USDT",
         [&](const std::string& pair) {
             // The instrument is named three ways that must agree: NEWBUSDT in the list and in the
             // push, and NEWB/USDT as the pair waited for. A slip in one of them looks like a
             // record that was left out.
             return position_road(
                 factory_stand_ins::account(exchanges::BybitLinear),
                 [&] { bybit_rest.list_instrument(bybit_linear("NEWBUSDT", "NEWB")); }, bybit_asks,
                 [&] { return bybit_stream.push(bybit_position("NEWBUSDT", "linear")); }, pair);
         }},
        {exchanges::BybitOption, "Bybit option position stream", "BTC/27MAR26-82000-C",
         [&](const std::string& pair) {
             return position_road(
                 factory_stand_ins::account(exchanges::BybitOption),
                 [&] { bybit_rest.list_instrument(bybit_option("BTC-27MAR26-82000-C")); }, bybit_asks,
                 [&] { return bybit_stream.push(bybit_position("BTC-27MAR26-82000-C", "option")); }, pair);
         }},
        {exchanges::BybitLinear, "Bybit linear order stream", "NEWC/USDT",
         [&](const std::string& pair) {
             return order_road(
                 factory_stand_ins::account(exchanges::BybitLinear),
                 [&] { bybit_rest.list_instrument(bybit_linear("NEWCUSDT", "NEWC")); }, bybit_asks,
                 [&] { return bybit_stream.push(bybit_order("NEWCUSDT", "linear")); }, pair);
         }},
        {exchanges::BybitOption, "Bybit option order stream", "BTC/27MAR26-83000-C",
         [&](const std::string& pair) {
             return order_road(
                 factory_stand_ins::account(exchanges::BybitOption),
                 [&] { bybit_rest.list_instrument(bybit_option("BTC-27MAR26-83000-C")); }, bybit_asks,
                 [&] { return bybit_stream.push(bybit_order("BTC-27MAR26-83000-C", "option")); }, pair);
         }},
        {exchanges::OkxLinear, "OKX linear REST open orders", "NEWA-USDT-SWAP",
         [&](const std::string& name) { return okx_open_order(exchanges::OkxLinear, name); }},
        {exchanges::OkxOption, "OKX option REST open orders of another family", "SOL-USD-240628-60000-C",
         [&](const std::string& name) { return okx_open_order(exchanges::OkxOption, name); }, 3},
        {exchanges::OkxLinear, "OKX linear position stream", "NEWB/USDT",
         [&](const std::string& pair) {
             return position_road(
                 factory_stand_ins::account(exchanges::OkxLinear), [&] { okx_rest.list_instrument("NEWB-USDT-SWAP"); },
                 okx_asks, [&] { return okx_stream.push(okx_position("NEWB-USDT-SWAP", "SWAP")); }, pair);
         }},
        {exchanges::OkxOption, "OKX option position stream", "BTC/USD-260327-80000-C",
         [&](const std::string& pair) {
             // Here the pair follows the option form, "BTC/USD-260327-80000-C" from
             // "BTC-USD-260327-80000-C". One asking of the list takes two requests for this row,
             // so its expected count is 2 and not 1.
             return position_road(
                 factory_stand_ins::account(exchanges::OkxOption),
                 [&] { okx_rest.list_instrument("BTC-USD-260327-80000-C"); }, okx_asks,
                 [&] { return okx_stream.push(okx_position("BTC-USD-260327-80000-C", "OPTION")); }, pair);
         },
         2},
        {exchanges::KucoinLinear, "KuCoin linear REST open orders", "SOLUSDTM",
         [&](const std::string&) {
             // The expected text is "SOLUSDTM", the contract's own name, since an open order
             // reports its symbol as text; the position rows of this venue expect a split pair
             // such as "DOT/USDT".
             return rest_road(
                 factory_stand_ins::account(exchanges::KucoinLinear),
                 [&] {
                     kucoin_rest.list_contract("SOLUSDTM", "SOL", "USDT", false);
                     kucoin_rest.add_futures_order({.id = "listed-since-1",
                                                    .symbol = "SOLUSDTM",
                                                    .side = "buy",
                                                    .type = "limit",
                                                    .price = "10",
                                                    .size = "1"});
                 },
                 kucoin_asks, open_orders);
         }},
        {exchanges::KucoinLinear, "KuCoin linear position stream", "DOT/USDT",
         [&](const std::string& pair) {
             return position_road(
                 factory_stand_ins::account(exchanges::KucoinLinear),
                 [&] { kucoin_rest.list_contract("DOTUSDTM", "DOT", "USDT", false); }, kucoin_asks,
                 [&] { return kucoin_stream.push(kucoin_position("DOTUSDTM")); }, pair);
         }},
        {exchanges::KucoinInverse, "KuCoin inverse position stream", "ADA/USD",
         [&](const std::string& pair) {
             // Linear and inverse contracts come from the same list path, so kucoin_asks serves
             // both. The quote and the last argument differ from the linear rows, and "ADAUSDM" is
             // to be read as ADA/USD.
             return position_road(
                 factory_stand_ins::account(exchanges::KucoinInverse),
                 [&] { kucoin_rest.list_contract("ADAUSDM", "ADA", "USD", true); }, kucoin_asks,
                 [&] { return kucoin_stream.push(kucoin_position("ADAUSDM")); }, pair);
         }},
        {exchanges::GateIoLinear, "Gate.io linear REST positions", "SOL/USDT",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::GateIoLinear),
                 [&] {
                     gateio_rest.list_contract("SOL_USDT");
                     gateio_rest.add_positions("SOL_USDT", 1);
                 },
                 gateio_asks, positions);
         }},
        {exchanges::GateIoLinear, "Gate.io linear REST open orders", "DOT_USDT",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::GateIoLinear),
                 [&] {
                     gateio_rest.list_contract("DOT_USDT");
                     gateio_rest.add_open_orders("DOT_USDT", 1);
                 },
                 gateio_asks,
                 [](const UnifiedRestClient& client) { return open_order_pairs(client, CurrencyPair("DOT", "USDT")); });
         }},
        {exchanges::BinanceLinear, "Binance linear REST positions", "NEWA/USDT",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::BinanceLinear),
                 [&] {
                     // The list is changed before the positions. Both steps are done before the
                     // read starts, so the client cannot meet the position while the list still
                     // lacks NEWAUSDT.
                     binance_lists("NEWAUSDT", "NEWA");
                     binance_rest.set_body("GET /fapi/v2/positionRisk", "[" + binance_position("NEWAUSDT") + "]");
                 },
                 binance_asks, positions);
         }},
        {exchanges::BinanceLinear, "Binance linear position stream", "NEWB/USDT",
         [&](const std::string& pair) {
             return position_road(
                 factory_stand_ins::account(exchanges::BinanceLinear), [&] { binance_lists("NEWBUSDT", "NEWB"); },
                 binance_asks,
                 [&] {
                     // An account update with one position, of the new symbol, and an empty
                     // balance list, so the pair waited for can come from the position record
                     // alone.
                     return binance_stream.push(
                         R"({"e":"ACCOUNT_UPDATE","E":1564745798939,"T":1564745798938,"a":{"m":"ORDER","B":[],)"
                         R"("P":[{"s":"NEWBUSDT","pa":"1","ep":"9000","cr":"200","up":"-1.5","mt":"isolated",)"
                         R"("iw":"0.5","ps":"BOTH"}]}})");
                 },
                 pair);
         }},
        {exchanges::GateIoLinear, "Gate.io linear position stream", "ADA/USDT",
         [&](const std::string& pair) {
             return position_road(
                 factory_stand_ins::account(exchanges::GateIoLinear), [&] { gateio_rest.list_contract("ADA_USDT"); },
                 gateio_asks, [&] { return gateio_stream.push(gateio_position("ADA_USDT")); }, pair);
         }},
        {exchanges::BybitCopyTrade, "Bybit copy trading REST positions", "NEWD/USDT",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::BybitCopyTrade),
                 [&] {
                     bybit_rest.list_instrument(bybit_linear("NEWDUSDT", "NEWD"));
                     // The copy-trading position list's record, as the stand-in answers it.
                     answer_next(bybit_rest, "/contract/v3/private/copytrading/position/list",
                                 R"({"retCode":0,"retMsg":"OK","result":{"list":[{"positionIdx":"0",)"
                                 R"("positionValue":"3000","symbol":"NEWDUSDT","side":"Buy","size":"0.1",)"
                                 R"("markPrice":"30100","entryPrice":"30000","leverage":"10","isIsolated":false,)"
                                 R"("positionMargin":"300","occClosingFee":"1.8","occFundingFee":"0","freeQty":"0.1",)"
                                 R"("cumRealisedPnl":"-1.5","createdTime":"1676538056258",)"
                                 R"("updatedTime":"1697673600012","liqPrice":"","bustPrice":""}]},)"
                                 R"("retExtInfo":{},"time":1697673600012})");
                 },
                 copy_trade_asks, positions);
         }},
        {exchanges::GateIoSpot, "Gate.io spot REST open orders", "SOL_USDT",
         [&](const std::string&) { return gateio_spot_road(exchanges::GateIoSpot, "SOL"); }},
        {exchanges::GateIoSpotMargin, "Gate.io spot margin REST open orders", "ADA_USDT",
         [&](const std::string&) { return gateio_spot_road(exchanges::GateIoSpotMargin, "ADA"); }},
        {exchanges::GateIoOption, "Gate.io option REST open orders", "BTC_USDT-20260327-90000-C",
         [&](const std::string& contract) {
             // The row's pair is also the venue's contract name, so it is passed on and used for
             // both the listing and the order. One asking of the list takes two requests here, one
             // per underlying, hence the 2 that ends the row.
             return rest_road(
                 factory_stand_ins::account(exchanges::GateIoOption),
                 [&, contract] {
                     gateio_rest.list_contract(contract);
                     gateio_rest.add_open_orders(contract, 1);
                 },
                 gateio_option_asks,
                 [](const UnifiedRestClient& client) { return open_order_pairs(client, CurrencyPair("BTC", "USDT")); });
         },
         2},
        {exchanges::GateIoOption, "Gate.io option REST positions", "BTC/USDT-20260327-91000-P",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::GateIoOption),
                 [&] {
                     gateio_rest.list_contract("BTC_USDT-20260327-91000-P");
                     // The new record replaces the recorded ones, so the answer holds no contract
                     // but the one just listed and any further asking of the list is on its
                     // account.
                     answer_next(gateio_rest, "/api/v4/options/positions",
                                 with_added(support::fixture_json("gateio/options/positions.response.json"), {},
                                            {{"contract", json::Value("BTC_USDT-20260327-91000-P")}}, true));
                 },
                 gateio_option_asks, positions);
         },
         2},
        {exchanges::BinanceInverse, "Binance inverse REST positions", "NEWA/USD",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::BinanceInverse),
                 [&] {
                     // The margin asset is changed with the base, as a coin-margined contract is
                     // margined in its base coin; otherwise the copy would still name the coin of
                     // the recorded contract.
                     answer_next(binance_rest, "/dapi/v1/exchangeInfo",
                                 with_added(support::fixture_json("binance/coinm/general/exchange-info.response.json"),
                                            {"symbols"},
                                            {{"symbol", json::Value("NEWAUSD_PERP")},
                                             {"pair", json::Value("NEWAUSD")},
                                             {"baseAsset", json::Value("NEWA")},
                                             {"marginAsset", json::Value("NEWA")}}));
                     // The amount is set to 3 so that the copy is an open position whatever the
                     // recorded record held. The symbol "NEWAUSD_PERP" has to match the list's,
                     // from which the pair NEWA/USD is read.
                     answer_next(
                         binance_rest, "/dapi/v1/positionRisk",
                         with_added(support::fixture_json("binance/coinm/position/position-risk.response.json"), {},
                                    {{"symbol", json::Value("NEWAUSD_PERP")}, {"positionAmt", json::Value("3")}},
                                    true));
                 },
                 [&] { return binance_rest.requests("/dapi/v1/exchangeInfo").size(); }, positions);
         }},
        {exchanges::BinanceOption, "Binance option REST positions", "BTC/260327-90000-C",
         [&](const std::string&) {
             return rest_road(
                 factory_stand_ins::account(exchanges::BinanceOption),
                 [&] {
                     // The expiry is set to agree with the name: 1774598400000 milliseconds is 27
                     // March 2026, 08:00 UTC, the day written as 260327 in the symbol. Without it
                     // the copy would keep the expiry of the recorded contract.
                     answer_next(
                         binance_rest, "/eapi/v1/exchangeInfo",
                         with_added(support::fixture_json("binance/options/general/exchange-info.response.json"),
                                    {"optionSymbols"},
                                    {{"symbol", json::Value("BTC-260327-90000-C")},
                                     {"expiryDate", json::Value(std::int64_t{1774598400000})}}));
                     answer_next(binance_rest, "/eapi/v1/position",
                                 with_added(support::fixture_json("binance/options/position/position.response.json"),
                                            {}, {{"symbol", json::Value("BTC-260327-90000-C")}}, true));
                 },
                 [&] { return binance_rest.requests("/eapi/v1/exchangeInfo").size(); }, positions);
         }},
        {exchanges::MexcLinear, "MEXC linear REST positions", "NEWA/USDT",
         [&](const std::string&) {
             return venue_position_road(
                 exchanges::MexcLinear, mexc_rest, "/api/v1/contract/detail",
                 support::read_fixture("mexc/futures/market/contract-detail.response.json").value_or("{}"), {"data"},
                 {{"symbol", json::Value("NEWA_USDT")}, {"baseCoin", json::Value("NEWA")}}, "NEWAUSDT", mexc_asks);
         }},
        {exchanges::MexcInverse, "MEXC inverse REST positions", "NEWB/USD",
         [&](const std::string&) {
             // The list is put together around a single contract constant, which serves as the
             // pattern, so the answer names that contract and NEWB_USD. The settle coin changes
             // with the base because an inverse contract settles in it.
             return venue_position_road(
                 exchanges::MexcInverse, mexc_rest, "/api/v1/contract/detail",
                 std::string(R"({"success":true,"code":0,"data":[)") + support::mexc_btc_usd_contract + "]}", {"data"},
                 {{"symbol", json::Value("NEWB_USD")},
                  {"baseCoin", json::Value("NEWB")},
                  {"settleCoin", json::Value("NEWB")}},
                 "NEWBUSD", mexc_asks);
         }},
        {exchanges::BitmartLinear, "Bitmart linear REST positions", "NEWC/USDT",
         [&](const std::string&) {
             // The contracts lie two levels down here, under "data" and then "symbols", and the
             // list spells the contract as the position does, "NEWCUSDT", without MEXC's
             // underscore.
             return venue_position_road(
                 exchanges::BitmartLinear, bitmart_rest, "/contract/public/details",
                 support::read_fixture("bitmart/futures/01-contract-details.response.json").value_or("{}"),
                 {"data", "symbols"}, {{"symbol", json::Value("NEWCUSDT")}, {"base_currency", json::Value("NEWC")}},
                 "NEWCUSDT", bitmart_asks);
         }},
        {exchanges::BitmartInverse, "Bitmart inverse REST positions", "NEWD/USD",
         [&](const std::string&) {
             return venue_position_road(exchanges::BitmartInverse, bitmart_rest, "/contract/public/details",
                                        std::string(R"({"code":1000,"message":"OK","data":{"symbols":[)") +
                                            support::bitmart_btc_usd_contract + "]}}",
                                        {"data", "symbols"},
                                        {{"symbol", json::Value("NEWDUSD")}, {"base_asset", json::Value("NEWD")}},
                                        "NEWDUSD", bitmart_asks);
         }},
    };
    // The markets whose records of an instrument listed since no row of their own reads, and why.
    const std::vector<factory_test::WithoutRow> without = {
        {{exchanges::BybitInverse},
         "read by the readers of BybitLinear's rows: its positions by the kit's (bybit/rest/account_operations.cpp), "
         "its streams by Bybit's private stream"},
        {{exchanges::OkxSpot, exchanges::OkxInverse, exchanges::OkxSpotMargin},
         "read by OkxLinear's readers: OKX's one reader of open orders (okx/rest/account_operations.cpp) and its "
         "position stream"},
        {{exchanges::GateIoInverse}, "read by GateIoLinear's readers (gateio/rest/operations.cpp) and stream"},
        {{exchanges::BybitSpot, exchanges::BybitSpotMargin, exchanges::BinanceSpot, exchanges::BinanceSpotMargin,
          exchanges::KucoinSpot, exchanges::KucoinSpotMargin, exchanges::MexcSpot, exchanges::BitmartSpot,
          exchanges::GmexSpot},
         "a spot account holds no position, and its open orders keep the venue's own symbol: no record is read "
         "against its instrument list"},
        {{exchanges::ZoomexLinear, exchanges::ZoomexInverse, exchanges::ParadigmFutureSpreadDashboard},
         "no position is offered, and its open orders keep the venue's own names: no record is read against its "
         "instrument list"},
    };
    // Checks the table itself before a road is run, so a market without cover is reported even if
    // the roads pass. A market that gets a row later should leave the `without` list, and one that
    // loses its last row needs a reason there.
    factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("ListedSince"),
                                                factory_test::markets_of(roads), without);

    // The roads run one after another, and the checks in the loop do not stop it, so a single run
    // names all the roads that fail.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        capture->clear();
        const Outcome outcome = road.read(road.pair);
        // An unread pair is an empty optional and so never equals the expected one; the failure
        // text then says at which step the road stopped.
        EXPECT_EQ(outcome.pair, std::optional(road.pair)) << road.name << ": " << outcome.failure;
        // The count must match exactly. For a row of 1, a count of 0 means the record was read
        // without asking the list again, and 2 means it was asked twice. For a row of 2 or 3, that
        // many requests make up one asking.
        EXPECT_EQ(outcome.asks, road.list_requests) << road.name << ": the list asked again once";
    }
}

}  // namespace
}  // namespace listed_since_test
