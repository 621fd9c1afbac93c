// A figure that is not a finite number ("NaN", "inf", "-inf", "1e400", "-1e400") does not read, on every road an order
// or an execution record comes by: each venue's list of open orders, Bybit's order asked by its id and what its orders
// did since a time, and the order and execution pushes of Bybit's stream. A row per road, each the venue's documented
// record with one figure put in such a form, against the venue's stand-in; a pushed record beside it is delivered. Rows
// of either sign, and of figures of the venue's record that no unified record carries (a take-profit, a figure kept as
// the venue's text) or that a conversion picks past (an average price below zero, where the limit prices the update).
// A market of the registry with a REST client and neither a row nor a reason why it has none (market_rows.h) fails by
// its name. A balance is held to the same rule on the REST and wallet roads.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/quick_reconnect.h"
#include "support/run_on_pool.h"
#include "zq_core/utils/time.h"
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

namespace record_figures_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;
using factory_test::run;
using platform::log::Level;

// A member of a recorded body, by its path from the top (object keys, array positions in decimal), and the JSON
// value it is given.
struct Edit {
    // Walked by edited() from the root: each element but the last is a step down, and the last
    // names the member to set. The last element must therefore be an object key, never an array
    // position. {"data", "0", "avgPx"} goes into "data", then to its element 0, and sets "avgPx"
    // there.
    std::vector<std::string> path;
    // JSON text, which edited() parses, so a string needs its own quotes: R"("NaN")" gives the
    // JSON string NaN, as the venues send their figures.
    std::string value;
};

// The fixture `name` with `edits` made.
std::string edited(std::string_view name, const std::vector<Edit>& edits) {
    const auto recorded = support::read_fixture(name);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return nothing and so cannot stand
    // in a function that returns a value. The test goes on and the failure is reported under the
    // fixture's name.
    EXPECT_TRUE(recorded.has_value()) << name;
    auto root = json::from_str<json::Value>(recorded.value_or("null"));
    EXPECT_TRUE(root.has_value()) << name;
    // Without a tree there is nothing to edit; the EXPECT above has already failed the test, and
    // the empty body goes to the caller.
    if (!root) return {};
    // The edits are made in order on one tree, so where two of them name the same member the later
    // one stands.
    for (const Edit& edit : edits) {
        json::Value* at = &*root;
        // Stops one element short, at the object that holds the member. For {"result", "list",
        // "0", "qty"} it steps through "result", "list" and element 0, and leaves "qty" for the
        // assignment after the loop.
        for (std::size_t i = 0; i + 1 < edit.path.size(); ++i) {
            // What the node is decides how the step is read, not how the step is spelled: "0" is a
            // position in an array, but would be a key in an object.
            if (auto* array = at->if_array()) {
                at = &(*array)[std::stoul(edit.path[i])];
            } else {
                // A step on the way must already be in the fixture: find() adds nothing, and its
                // result is used as it comes. The last element alone may name a member that is not
                // there yet.
                at = &at->if_object()->find(edit.path[i])->second;
            }
        }
        // Replaces the member, or adds it where the fixture has none. The value passes through the
        // JSON reader here, so a number which that reader refuses cannot be put in this way;
        // GMEX's row below edits the text instead.
        at->if_object()->insert_or_assign(edit.path.back(), *json::from_str<json::Value>(edit.value));
    }
    return json::to_string(*root);
}

// KuCoin's futures host, answering as open_orders_told asks.
struct KucoinFutures {
    void answer_next(std::string path, support::ScriptedResponse answer) {
        kucoin_stand_ins().kucoin.answer_futures_next(std::move(path), std::move(answer));
    }
};

// A road's client, built through the factory on a cache of its own.
std::unique_ptr<UnifiedRestClient> client_of(ExchangeCredentials account) {
    // The account is moved from inside the lambda, through a capture by reference. That holds
    // because run gives back the finished result before this function goes on, and the account is
    // not read again afterwards.
    auto client = run([&] { return create_rest_client(std::move(account), new_string_cache(100)); });
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a client that was built.
    EXPECT_TRUE(client) << client.error().message();
    // Null stands for a client that could not be built. The roads test for it and answer "no
    // client", a text that holds no row's refusal, so the row fails and shows why.
    return client ? std::move(*client) : nullptr;
}

// What `get_open_orders(symbol)` says of a list whose answer on `path` is the fixture `name` with `edits` made: the
// error's text, or "listed" when the list read. `serves` sets the stand-in's recorded bodies first, where it has them.
template <class StandIn>
std::string open_orders_told(ExchangeCredentials account, StandIn& stand_in, std::string path, std::string_view name,
                             const std::vector<Edit>& edits, std::optional<CurrencyPair> symbol,
                             const std::function<bool()>& serves = {}, std::optional<ExtraParams> extras = {}) {
    // An empty function, the default, tests false and is skipped: such a road has no recorded
    // bodies to set. Where there is one, it runs before the client is built, so the bodies are in
    // place for whatever the client asks first.
    if (serves && !serves()) return "no recorded bodies";
    auto client = client_of(std::move(account));
    if (!client) return "no client";
    // Set after the recorded bodies and after the client is built, right before the call it is
    // meant for, so that nothing asked for while the client was being made can take this answer.
    stand_in.answer_next(std::move(path), support::ScriptedResponse{.body = edited(name, edits)});
    auto open = run([&] { return client->get_open_orders(symbol, extras); });
    // "listed" is the failure case here: it means the figure was accepted. No row's refusal
    // contains that word, so the search in the test's last loop does not find its text and prints
    // "listed" beside the road's name.
    return open ? "listed" : open.error().to_string();
}

// Bybit's open order of the documented answer, made BTCUSDT's and given `figure`.
std::vector<Edit> bybit_order(std::string member, std::string figure) {
    // The rows that use these edits ask for BTC/USDT, and the record is renamed to match that
    // pair. Both edits fall on element 0 of the list, whose order id is left alone, since the
    // refusals name the order by it.
    return {{{"result", "list", "0", "symbol"}, R"("BTCUSDT")"}, {{"result", "list", "0", std::move(member)}, figure}};
}

// A Bybit linear client whose next request on `path` is answered with the documented open order, `edits` made.
std::unique_ptr<UnifiedRestClient> bybit_answering(std::string path, const std::vector<Edit>& edits) {
    // Not tested for null here: the answer is set either way and the caller tests the pointer it
    // gets.
    auto client = client_of(factory_stand_ins::account(exchanges::BybitLinear));
    // The body is that of /v5/order/realtime whatever the path is. The row for orders since a time
    // gives /v5/order/history and so has the same record read on that road.
    bybit_stand_ins().bybit.answer_next(
        std::move(path), support::ScriptedResponse{.body = edited("bybit/v5/order/realtime.response.json", edits)});
    return client;
}

// The WARN line Bybit's linear order stream writes of a push of `records` ("data" of the fixture `name`, the first
// given `figure` at `member`, the second as recorded but named `good`), once the second has been delivered.
std::string pushed_told(std::string_view name, std::string member, std::string figure, std::string good) {
    auto& stream = bybit_stand_ins().bybit_stream;
    // Declared before the listener and its stream, so that it is destroyed after them: locals go
    // in reverse order, and both of those are run on this pool.
    platform::async::Runtime pool{2};
    // In place before the listener is made, so a WARN written at any moment from the connection
    // onwards is caught.
    platform::log::ScopedCapture capture;
    // One helper serves both kinds of push, and the fixture's name tells them apart:
    // "execution.push.json" holds the word and "order.push.json" does not. The flag decides
    // whether an execId is given and whether fills or updates are read at the end.
    const bool execution = name.find("execution") != std::string_view::npos;
    const std::string id_key = "orderId";
    // The symbol and category are set on the recorded record before it is copied, so the broken
    // record and the good one both belong to the linear market that the listener is made for.
    auto push = json::from_str<json::Value>(
        edited(name, {{{"data", "0", "symbol"}, R"("BTCUSDT")"}, {{"data", "0", "category"}, R"("linear")"}}));
    // A reference into the push's own tree, so the changes and the push_back below are what gets
    // sent.
    auto& records = *push->if_object()->find("data")->second.if_array();
    // Copied before the figure is written. Taken afterwards, the copy would carry the broken
    // figure too, and there would be no good record to deliver.
    json::Value delivered = records[0];
    // The copy gets an id of its own, while the broken record keeps the fixture's. This is how the
    // checks below know which one was delivered, and why the expected WARN can name the recorded
    // order.
    delivered.if_object()->insert_or_assign(id_key, json::Value(good));
    // An execution is also known by its execId, here for example "e-good-fill". Left as copied, it
    // would make the push hold the same execution twice.
    if (execution) delivered.if_object()->insert_or_assign("execId", json::Value(good + "-fill"));
    // After the copy and before the push_back, so it falls on the recorded record and on no other.
    records[0].if_object()->insert_or_assign(member, *json::from_str<json::Value>(figure));
    // The good record goes second on purpose: its arrival shows that a record skipped ahead of it
    // does not stop the rest of the push from being read.
    records.push_back(std::move(delivered));
    // Planned before the listener connects and sent once it has subscribed, so the push cannot
    // come before there is a subscription to receive it.
    stream.plan({.after_subscription = {support::BybitWsAction::push(json::to_string(*push))}});

    auto listener = support::run_on_pool(
        pool,
        create_order_update_listener(factory_stand_ins::account(exchanges::BybitLinear), std::nullopt, {{1, 1h}, 5s},
                                     support::quick_reconnect(), std::nullopt, new_string_cache(100)),
        20s);
    // The errors come back as text instead of ending the test, so the loop over the rows prints
    // them beside the road's name and goes on with the next road.
    if (!listener) return "no listener: " + listener.error().to_string();
    auto updates = support::run_on_pool(pool, (*listener)->unified_order_update_listener(), 20s);
    if (!updates) return "no stream: " + updates.error().message();
    // Runs until the first item that is not a resume notice, or until a wait ends with nothing.
    for (;;) {
        auto item = support::receive_within(pool, *updates, "the record beside it");
        if (!item) return "nothing delivered";
        // An item marked resumed is passed over, since the records of the push are looked for in
        // the next one; the wait then starts afresh.
        if (item->resumed) continue;
        // An item without records gives an empty id, which fails the comparison below with a plain
        // message, where front() on an empty list would be undefined behaviour.
        const std::string first = execution ? (item->fills.empty() ? "" : item->fills.front().exchange_order_id.value)
                                            : (item->updates.empty() ? "" : item->updates.front().exchange_order_id);
        // The push holds two records and one is expected. A count of 2 would mean that the broken
        // record was delivered beside the good one, which the id of the first record need not
        // show.
        const std::size_t count = execution ? item->fills.size() : item->updates.size();
        EXPECT_EQ(first, good) << name;
        EXPECT_EQ(count, 1u) << name;
        break;
    }
    // Looked for after the good record has come, not before. The broken record stands ahead of it
    // in the same push, so by then its turn has passed.
    const auto skipped = capture->matching({.level = Level::Warn, .contains = " skipped: "});
    // The first matching line is the one compared. "no WARN" tells a record dropped in silence
    // from one refused with the wrong words.
    return skipped.empty() ? "no WARN" : skipped.front().message;
}

struct Road {
    Exchange market;
    std::string name;
    std::function<std::string()> told;  // what the road says of the record with the figure
    std::string refusal;                // what it must say
};

// Two tables are joined into one list, the list is checked against the registry's markets, and
// then each road is run and its text searched for the refusal. A new road needs one row: how to
// run it, and the words it must answer with.
TEST(RecordFigures, AFigureThatIsNotAFiniteNumberDoesNotReadOnAnyRoad) {
    // The beginning of a refused list's error, to which a row adds its order and figure. It is not
    // the word "listed" that open_orders_told gives when the list was read; that is the opposite
    // outcome.
    const std::string listed = "Unable to parse open orders: ";
    // The expected words follow the form of the figure. "NaN" is "not a number", while "1e400" is
    // too large for a double, becomes inf and is "not a finite number (inf)"; "-1e400" becomes
    // -inf in the same way. The name follows the use made of the figure: in a push, an avgPrice of
    // NaN or inf is reported as the update's "price", but one of -inf under its own name,
    // "avgPrice", because it is not taken as the price. The vector is not const, since the second
    // table is appended to it.
    std::vector<Road> roads = {
        {exchanges::BybitLinear, "bybit_linear order push, NaN",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "qty", R"("NaN")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its quantity is not a number (NaN)"},
        {exchanges::BybitLinear, "bybit_linear order push, 1e400",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "qty", R"("1e400")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its quantity is not a finite number "
         "(inf)"},
        {exchanges::BybitLinear, "bybit_linear order push, a NaN average price",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "avgPrice", R"("NaN")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its price is not a number (NaN)"},
        {exchanges::BybitLinear, "bybit_linear order push, an average price of inf",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "avgPrice", R"("inf")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its price is not a finite number (inf)"},
        {exchanges::BybitLinear, "bybit_linear order push, an average price of -inf",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "avgPrice", R"("-inf")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its avgPrice is not a finite number "
         "(-inf)"},
        {exchanges::BybitLinear, "bybit_linear order push, an average price of -1e400",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "avgPrice", R"("-1e400")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its avgPrice is not a finite number "
         "(-inf)"},
        {exchanges::BybitLinear, "bybit_linear order push, a quantity of -1e400",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "qty", R"("-1e400")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its quantity is not a finite number "
         "(-inf)"},
        {exchanges::BybitLinear, "bybit_linear order push, a take-profit of -inf",
         [] { return pushed_told("bybit/v5/ws/private/order.push.json", "takeProfit", R"("-inf")", "o-good"); },
         "Order update of order 5cf98598-39a7-459e-97bf-76ca765ee020 skipped: its takeProfit is not a finite number "
         "(-inf)"},
        {exchanges::BybitLinear, "bybit_linear execution push",
         [] { return pushed_told("bybit/v5/ws/private/execution.push.json", "execQty", R"("NaN")", "e-good"); },
         "Execution of order 9aac161b-8ed6-450d-9cab-c5cc67c21784 skipped: its quantity is not a number (NaN)"},
        {exchanges::BybitLinear, "bybit_linear execution push, an order price of -inf",
         [] { return pushed_told("bybit/v5/ws/private/execution.push.json", "orderPrice", R"("-inf")", "e-good"); },
         "Execution of order 9aac161b-8ed6-450d-9cab-c5cc67c21784 skipped: its orderPrice is not a finite number "
         "(-inf)"},
        {exchanges::BybitLinear, "bybit_linear execution push, a fee of -1e400",
         [] { return pushed_told("bybit/v5/ws/private/execution.push.json", "execFee", R"("-1e400")", "e-good"); },
         "Execution of order 9aac161b-8ed6-450d-9cab-c5cc67c21784 skipped: its execFee is not a finite number (-inf)"},
        {exchanges::BybitLinear, "bybit_linear open orders",
         [] {
             // "1e400" reaches the reader as a string, so the JSON itself is valid and the refusal
             // comes from reading the figure: qty becomes inf and is named as the order's
             // quantity.
             return open_orders_told(factory_stand_ins::account(exchanges::BybitLinear), bybit_stand_ins().bybit,
                                     "/v5/order/realtime", "bybit/v5/order/realtime.response.json",
                                     bybit_order("qty", R"("1e400")"), CurrencyPair("BTC", "USDT"));
         },
         listed + "order fd4300ae-7847-404e-b947-b46980a4d140: its quantity is not a finite number (inf)"},
        {exchanges::BybitLinear, "bybit_linear open orders, a take-profit of -inf",
         [] {
             // A figure with no unified counterpart is named by the venue's member. In this answer
             // it is "list.takeProfit", where the order push above says "takeProfit".
             return open_orders_told(factory_stand_ins::account(exchanges::BybitLinear), bybit_stand_ins().bybit,
                                     "/v5/order/realtime", "bybit/v5/order/realtime.response.json",
                                     bybit_order("takeProfit", R"("-inf")"), CurrencyPair("BTC", "USDT"));
         },
         listed + "order fd4300ae-7847-404e-b947-b46980a4d140: its list.takeProfit is not a finite number (-inf)"},
        {exchanges::BybitLinear, "bybit_linear open orders, an average price of -1e400",
         [] {
             // The same -1e400 that a push reports as "avgPrice" is reported here as "average
             // price": this road carries it as a unified figure, while the push passes over it for
             // the price.
             return open_orders_told(factory_stand_ins::account(exchanges::BybitLinear), bybit_stand_ins().bybit,
                                     "/v5/order/realtime", "bybit/v5/order/realtime.response.json",
                                     bybit_order("avgPrice", R"("-1e400")"), CurrencyPair("BTC", "USDT"));
         },
         listed + "order fd4300ae-7847-404e-b947-b46980a4d140: its average price is not a finite number (-inf)"},
        {exchanges::BybitLinear, "bybit_linear order asked by its id, a last price of -inf",
         [] {
             // Asking for one order uses the same path as the list but has its own wording,
             // "Unable to parse order" and the id, so this row does not begin with the shared
             // prefix.
             auto client = bybit_answering("/v5/order/realtime", bybit_order("lastPriceOnCreated", R"("-inf")"));
             if (!client) return std::string("no client");
             // The id asked for is that of the fixture's first order, the one the edits fall on.
             GetOrderRequest request{ExchangeOrderId("fd4300ae-7847-404e-b947-b46980a4d140"),
                                     CurrencyPair("BTC", "USDT"), std::nullopt};
             auto found = run([&] { return client->get_order(request); });
             return found ? std::string("read") : found.error().to_string();
         },
         "Unable to parse order fd4300ae-7847-404e-b947-b46980a4d140: its list.lastPriceOnCreated is not a finite "
         "number (-inf)"},
        {exchanges::OkxSpot, "okx_spot open orders, an average price of -inf",
         [] {
             // -inf in avgPx must be refused as it stands and not be taken for an order that has
             // no average price yet.
             return open_orders_told(factory_stand_ins::account(exchanges::OkxSpot), okx_stand_ins().okx,
                                     "/api/v5/trade/orders-pending", "okx/v5/trade/orders-pending.response.json",
                                     {{{"data", "0", "avgPx"}, R"("-inf")"}}, CurrencyPair("BTC", "USDT"));
         },
         listed + "order 1752588852617379840: its average price is not a finite number (-inf)"},
        {exchanges::BybitLinear, "bybit_linear order asked by its id",
         [] {
             // The road of the row above that asks for an order by its id, with a figure that does
             // have a unified name: "price" stands in the refusal without the "list." before it.
             auto client = bybit_answering("/v5/order/realtime", bybit_order("price", R"("NaN")"));
             if (!client) return std::string("no client");
             GetOrderRequest request{ExchangeOrderId("fd4300ae-7847-404e-b947-b46980a4d140"),
                                     CurrencyPair("BTC", "USDT"), std::nullopt};
             auto found = run([&] { return client->get_order(request); });
             return found ? std::string("read") : found.error().to_string();
         },
         "Unable to parse order fd4300ae-7847-404e-b947-b46980a4d140: its price is not a number (NaN)"},
        {exchanges::BybitLinear, "bybit_linear orders since a time",
         [] {
             auto client = bybit_answering("/v5/order/history", bybit_order("cumExecQty", R"("NaN")"));
             if (!client) return std::string("no client");
             // This call is expected to succeed in spite of the broken record. It does not fail as
             // a whole, as a list of open orders does, but reports the record in the unread part
             // of its result. The start of five minutes ago is taken from the clock when the row
             // runs.
             auto activity = run([&] {
                 return client->get_order_activity(CurrencyPair("BTC", "USDT"),
                                                   zq_core::utils::now_utc() - std::chrono::minutes(5));
             });
             if (!activity) return activity.error().to_string();
             // Looks for the broken order among the unread ones and gives back its reason alone,
             // which is why the expected text has neither the prefix nor the order's id. If the
             // order is not there, its figure was read, and "read" fails the row.
             for (const auto& unread : activity->unread) {
                 if (unread.order_id == "fd4300ae-7847-404e-b947-b46980a4d140") return unread.reason;
             }
             return std::string("read");
         },
         "its filled quantity is not a number (NaN)"},
        {exchanges::BinanceLinear, "binance_linear open orders",
         [] {
             // The answer is a bare array, so the path starts with the position "0" and not with a
             // member's name. The recorded bodies are set first, for the other requests the client
             // may make.
             return open_orders_told(factory_stand_ins::account(exchanges::BinanceLinear), binance_stand_ins().binance,
                                     "/fapi/v1/openOrders", "binance/usdm/order/open-orders.response.json",
                                     {{{"0", "origQty"}, R"("NaN")"}}, CurrencyPair("BTC", "USDT"),
                                     [] { return binance_stand_ins().binance.serve_recorded_usdm_bodies(); });
         },
         listed + "order 1917641: its quantity is not a number (NaN)"},
        {exchanges::OkxSpot, "okx_spot open orders",
         [] {
             // px is the order's own price, so the refusal says "price"; avgPx in the same record
             // is the one named "average price" in the other row.
             return open_orders_told(factory_stand_ins::account(exchanges::OkxSpot), okx_stand_ins().okx,
                                     "/api/v5/trade/orders-pending", "okx/v5/trade/orders-pending.response.json",
                                     {{{"data", "0", "px"}, R"("NaN")"}}, CurrencyPair("BTC", "USDT"));
         },
         listed + "order 1752588852617379840: its price is not a number (NaN)"},
        {exchanges::GateIoLinear, "gateio_linear open orders",
         [] {
             return open_orders_told(factory_stand_ins::account(exchanges::GateIoLinear), gateio_stand_ins().gateio,
                                     "/api/v4/futures/usdt/orders", "gateio/futures/orders.list.response.json",
                                     {{{"0", "price"}, R"("1e400")"}}, CurrencyPair("BTC", "USDT"));
         },
         listed + "order 15675394: its price is not a finite number (inf)"},
        {exchanges::KucoinSpot, "kucoin_spot open orders",
         [] {
             // The orders lie inside a page, under data and then items, so the path has two steps
             // before the position. size is reported under its unified name, quantity.
             return open_orders_told(factory_stand_ins::account(exchanges::KucoinSpot), kucoin_stand_ins().kucoin,
                                     "/api/v1/orders", "kucoin/classic/orders-page.response.json",
                                     {{{"data", "items", "0", "size"}, R"("NaN")"}}, CurrencyPair("BTC", "USDT"));
         },
         listed + "order 5c35c02703aa673ceec2a168: its quantity is not a number (NaN)"},
        {exchanges::MexcSpot, "mexc_spot open orders",
         [] {
             // Two edits on one record: the symbol is made that of the pair asked for, and origQty
             // is broken. The refusal must come from the second.
             return open_orders_told(factory_stand_ins::account(exchanges::MexcSpot), mexc_stand_ins().mexc,
                                     "/api/v3/openOrders", "mexc/spot/order/open-orders.response.json",
                                     {{{"0", "symbol"}, R"("BTCUSDT")"}, {{"0", "origQty"}, R"("NaN")"}},
                                     CurrencyPair("BTC", "USDT"),
                                     [] { return mexc_stand_ins().mexc.serve_recorded_spot_bodies(); });
         },
         listed + "order 1: its quantity is not a number (NaN)"},
        {exchanges::BitmartSpot, "bitmart_spot open orders",
         [] {
             // The body is Binance's spot fixture, served on BitMart's path, so the order is named
             // "order 1" as in the Binance spot rows.
             return open_orders_told(factory_stand_ins::account(exchanges::BitmartSpot), bitmart_stand_ins().bitmart,
                                     "/api/v3/openOrders", "binance/spot/order/open-orders.response.json",
                                     {{{"0", "symbol"}, R"("BTCUSDT")"}, {{"0", "price"}, R"("NaN")"}},
                                     CurrencyPair("BTC", "USDT"),
                                     [] { return bitmart_stand_ins().bitmart.serve_recorded_spot_bodies(); });
         },
         listed + "order 1: its price is not a number (NaN)"},
        // GMEX sends its figures as JSON numbers, which hold no NaN, and which the JSON reader reads finite or not at
        // all.
        {exchanges::GmexSpot, "gmex_spot open orders",
         [] {
             // This road does not go through open_orders_told, because that helper makes its
             // changes with edited(), and the figure here could not pass through it.
             auto client = client_of(factory_stand_ins::account(exchanges::GmexSpot));
             if (!client) return std::string("no client");
             // Changed as text, not as a tree. edited() would have to parse 1e400 as a JSON
             // number, and the reader refuses it with the very error this row expects from the
             // client: "number out of range". The replacement depends on the fixture's exact
             // spelling, "amount": 0.25 with one space.
             const auto recorded = support::read_fixture("gmex/current-entrust.response.json");
             gmex_stand_ins().gmex.answer_next(
                 "/api/open/exchange/getCurrentEntrust",
                 support::ScriptedResponse{
                     .body = support::replaced(recorded.value_or(""), R"("amount": 0.25)", R"("amount": 1e400)")});
             auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
             return open ? std::string("listed") : open.error().to_string();
         },
         "Unable to parse order: number out of range"},
        {exchanges::ParadigmFutureSpreadDashboard, "paradigm open orders",
         [] {
             // No pair is given, so the list is asked for as a whole and the record's own symbol
             // needs no edit.
             return open_orders_told(factory_stand_ins::account(exchanges::ParadigmFutureSpreadDashboard),
                                     paradigm_stand_ins().paradigm, "/v1/fs/orders",
                                     "paradigm/orders.page-1.response.json", {{{"results", "0", "price"}, R"("NaN")"}},
                                     std::nullopt);
         },
         listed + "order O1: its price is not a number (NaN)"},
        {exchanges::ZoomexLinear, "zoomex_linear open orders",
         [] {
             return open_orders_told(factory_stand_ins::account(exchanges::ZoomexLinear), zoomex_stand_ins().zoomex,
                                     "/private/v1/order/list/usdt", "zoomex/order/list.usdt.response.json",
                                     {{{"result", "data", "0", "qty"}, R"("NaN")"}}, std::nullopt,
                                     [] { return zoomex_stand_ins().zoomex.serve_recorded_bodies(); });
         },
         listed + "order a1b2c3d4-0001-4e5f-8a9b-0c1d2e3f4a5b: its quantity is not a number (NaN)"},
    };
    // Binance's markets and those of its forms: the documented open orders, the list served with the market's
    // recorded bodies; a figure the record keeps as the venue's text and no unified figure carries is held too.
    const auto binance = [listed](Exchange market, std::string path, std::string name, std::vector<Edit> edits,
                                  std::function<bool()> serves, CurrencyPair pair, std::string refusal, std::string row,
                                  std::optional<ExtraParams> extras = {}) {
        // The inner lambda copies what it uses, since it runs long after this call has returned
        // and its parameters are gone. The prefix is put before the refusal here, so the rows
        // below give just the order and the figure.
        return Road{market, std::move(row),
                    [=] {
                        auto& stand_in = market == exchanges::MexcLinear || market == exchanges::MexcInverse
                                             ? static_cast<support::RestStandIn&>(mexc_stand_ins().mexc)
                                         : market == exchanges::BitmartLinear || market == exchanges::BitmartInverse
                                             ? static_cast<support::RestStandIn&>(bitmart_stand_ins().bitmart)
                                             : static_cast<support::RestStandIn&>(binance_stand_ins().binance);
                        return open_orders_told(factory_stand_ins::account(market), stand_in, path, name, edits, pair,
                                                serves, extras);
                    },
                    listed + std::move(refusal)};
    };
    // Shared by the Binance spot and margin rows, which ask for BTC/USDT; the other edit of each
    // row falls on the same element 0.
    const auto spot_symbol = Edit{{"0", "symbol"}, R"("BTCUSDT")"};
    // The name in a refusal shows which check caught the figure. One with a unified counterpart
    // goes by that name, such as origQty as "quantity"; one kept as text goes by the record's own,
    // such as icebergQty as "iceberg_quantity". cumQuote shows both: on the linear market it is
    // the "filled value", on the inverse one it stays "cum_quote". The option rows also pass the
    // contract's date, strike and type as extras, as a pair alone does not tell one option from
    // another.
    const std::vector<Road> more = {
        binance(
            exchanges::BinanceInverse, "/dapi/v1/openOrders", "binance/coinm/order/open-orders.response.json",
            {{{"0", "origQty"}, R"("NaN")"}}, [] { return binance_stand_ins().binance.serve_recorded_coinm_bodies(); },
            CurrencyPair("BTC", "USD"), "order 1917641: its quantity is not a number (NaN)",
            "binance_inverse open orders"),
        binance(
            exchanges::BinanceInverse, "/dapi/v1/openOrders", "binance/coinm/order/open-orders.response.json",
            {{{"0", "cumBase"}, R"("-1e400")"}},
            [] { return binance_stand_ins().binance.serve_recorded_coinm_bodies(); }, CurrencyPair("BTC", "USD"),
            "order 1917641: its cum_base is not a finite number (-inf)",
            "binance_inverse open orders, a base filled of -1e400 kept as text"),
        binance(
            exchanges::BinanceOption, "/eapi/v1/openOrders", "binance/options/order/open-orders.response.json",
            {{{"0", "price"}, R"("NaN")"}}, [] { return binance_stand_ins().binance.serve_recorded_option_bodies(); },
            CurrencyPair("BTC", "USDT"), "order 4611875134427365000: its price is not a number (NaN)",
            "binance_option open orders",
            ExtraParams{{"option_delivery_date", "1596096000000"}, {"option_price", "9000"}, {"option_type", "C"}}),
        binance(
            exchanges::BinanceOption, "/eapi/v1/openOrders", "binance/options/order/open-orders.response.json",
            {{{"0", "executedQty"}, R"("-inf")"}},
            [] { return binance_stand_ins().binance.serve_recorded_option_bodies(); }, CurrencyPair("BTC", "USDT"),
            "order 4611875134427365000: its filled quantity is not a finite number (-inf)",
            "binance_option open orders, a filled quantity of -inf kept as text",
            ExtraParams{{"option_delivery_date", "1596096000000"}, {"option_price", "9000"}, {"option_type", "C"}}),
        binance(
            exchanges::BinanceSpot, "/api/v3/openOrders", "binance/spot/order/open-orders.response.json",
            {spot_symbol, {{"0", "origQty"}, R"("1e400")"}},
            [] { return binance_stand_ins().binance.serve_recorded_spot_bodies(); }, CurrencyPair("BTC", "USDT"),
            "order 1: its quantity is not a finite number (inf)", "binance_spot open orders"),
        binance(
            exchanges::BinanceSpot, "/api/v3/openOrders", "binance/spot/order/open-orders.response.json",
            {spot_symbol, {{"0", "icebergQty"}, R"("-inf")"}},
            [] { return binance_stand_ins().binance.serve_recorded_spot_bodies(); }, CurrencyPair("BTC", "USDT"),
            "order 1: its iceberg_quantity is not a finite number (-inf)",
            "binance_spot open orders, an iceberg of -inf kept as text"),
        binance(
            exchanges::BinanceSpotMargin, "/sapi/v1/margin/openOrders",
            "binance/margin/order/open-orders.response.json", {spot_symbol, {{"0", "stopPrice"}, R"("NaN")"}},
            [] { return binance_stand_ins().binance.serve_recorded_spot_bodies(); }, CurrencyPair("BTC", "USDT"),
            "order 211842552: its stop_price is not a number (NaN)",
            "binance_spot_margin open orders, a limit order's stop price of NaN kept as text"),
        binance(
            exchanges::MexcLinear, "/fapi/v1/openOrders", "binance/usdm/order/open-orders.response.json",
            {{{"0", "origQty"}, R"("NaN")"}}, [] { return mexc_stand_ins().mexc.serve_recorded_futures_bodies(); },
            CurrencyPair("BTC", "USDT"), "order 1917641: its quantity is not a number (NaN)",
            "mexc_linear open orders"),
        binance(
            exchanges::MexcInverse, "/fapi/v1/openOrders", "binance/usdm/order/open-orders.response.json",
            {{{"0", "type"}, R"("LIMIT")"}, {{"0", "stopPrice"}, R"("-inf")"}},
            [] { return mexc_stand_ins().mexc.serve_recorded_futures_bodies(); }, CurrencyPair("BTC", "USD"),
            "order 1917641: its stop_price is not a finite number (-inf)",
            "mexc_inverse open orders, a limit order's stop price of -inf kept as text"),
        binance(
            exchanges::BitmartLinear, "/fapi/v1/openOrders", "binance/usdm/order/open-orders.response.json",
            {{{"0", "cumQuote"}, R"("-1e400")"}},
            [] { return bitmart_stand_ins().bitmart.serve_recorded_futures_bodies(); }, CurrencyPair("BTC", "USDT"),
            "order 1917641: its filled value is not a finite number (-inf)",
            "bitmart_linear open orders, a filled value of -1e400 kept as text"),
        binance(
            exchanges::BitmartInverse, "/fapi/v1/openOrders", "binance/usdm/order/open-orders.response.json",
            {{{"0", "cumQuote"}, R"("NaN")"}},
            [] { return bitmart_stand_ins().bitmart.serve_recorded_futures_bodies(); }, CurrencyPair("BTC", "USD"),
            "order 1917641: its cum_quote is not a number (NaN)",
            "bitmart_inverse open orders, a quote filled of NaN kept as text, which no inverse figure carries"),
        {exchanges::GateIoSpot, "gateio_spot open orders",
         [] {
             // The status is set to "open" so that the record belongs in a list of open orders,
             // and the refusal is due to the amount and nothing else.
             return open_orders_told(factory_stand_ins::account(exchanges::GateIoSpot), gateio_stand_ins().gateio,
                                     "/api/v4/spot/orders", "gateio/spot/orders.list.response.json",
                                     {{{"0", "status"}, R"("open")"}, {{"0", "amount"}, R"("NaN")"}},
                                     CurrencyPair("BTC", "USDT"));
         },
         listed + "order 1852454420: its quantity is not a number (NaN)"},
        {exchanges::GateIoSpot, "gateio_spot open orders, a fee of -inf kept as text",
         [] {
             // The fee has no unified name on this road, so it is reported by the venue's, "fee".
             return open_orders_told(factory_stand_ins::account(exchanges::GateIoSpot), gateio_stand_ins().gateio,
                                     "/api/v4/spot/orders", "gateio/spot/orders.list.response.json",
                                     {{{"0", "status"}, R"("open")"}, {{"0", "fee"}, R"("-inf")"}},
                                     CurrencyPair("BTC", "USDT"));
         },
         listed + "order 1852454420: its fee is not a finite number (-inf)"},
        {exchanges::GateIoSpotMargin, "gateio_spot_margin open orders, a GT fee of -1e400 kept as text",
         [] {
             // The margin market asks the same path as the spot one and is served the same
             // fixture. The account member is set to "margin" so that the record is one of this
             // market's own orders.
             return open_orders_told(
                 factory_stand_ins::account(exchanges::GateIoSpotMargin), gateio_stand_ins().gateio,
                 "/api/v4/spot/orders", "gateio/spot/orders.list.response.json",
                 {{{"0", "status"}, R"("open")"}, {{"0", "account"}, R"("margin")"}, {{"0", "gt_fee"}, R"("-1e400")"}},
                 CurrencyPair("BTC", "USDT"));
         },
         listed + "order 1852454420: its gt_fee is not a finite number (-inf)"},
        {exchanges::GateIoOption, "gateio_option open orders, a fill price of -inf",
         [] {
             // The contract edited into the record and the extras must describe the same option.
             // 1638230400000 ms is 30 November 2021, 00:00 UTC, which is the 20211130 of the
             // contract's name, and 65000 and C are its strike and type. Changing one side means
             // changing the other.
             return open_orders_told(
                 factory_stand_ins::account(exchanges::GateIoOption), gateio_stand_ins().gateio,
                 "/api/v4/options/orders", "gateio/options/orders.list.response.json",
                 {{{"0", "status"}, R"("open")"},
                  {{"0", "contract"}, R"("BTC_USDT-20211130-65000-C")"},
                  {{"0", "fill_price"}, R"("-inf")"}},
                 CurrencyPair("BTC", "USDT"), {},
                 ExtraParams{
                     {"option_delivery_date", "1638230400000"}, {"option_price", "65000"}, {"option_type", "C"}});
         },
         listed + "order 2: its average price is not a finite number (-inf)"},
        {exchanges::KucoinLinear, "kucoin_linear open orders",
         [] {
             KucoinFutures kucoin_futures;
             return open_orders_told(
                 factory_stand_ins::account(exchanges::KucoinLinear), kucoin_futures, "/api/v1/orders",
                 "kucoin/futures/order/order-list.response.json",
                 {{{"data", "items", "0", "symbol"}, R"("XBTUSDTM")"}, {{"data", "items", "0", "price"}, R"("NaN")"}},
                 CurrencyPair("BTC", "USDT"));
         },
         listed + "order 230181737576050688: its price is not a number (NaN)"},
        {exchanges::KucoinInverse, "kucoin_inverse open orders, a filled value of -inf kept as text",
         [] {
             // The inverse contract of BTC/USD is XBTUSDM, where the linear row has XBTUSDTM for
             // BTC/USDT. Both rows edit the same fixture and so name the same order.
             KucoinFutures kucoin_futures;
             return open_orders_told(factory_stand_ins::account(exchanges::KucoinInverse), kucoin_futures,
                                     "/api/v1/orders", "kucoin/futures/order/order-list.response.json",
                                     {{{"data", "items", "0", "symbol"}, R"("XBTUSDM")"},
                                      {{"data", "items", "0", "filledValue"}, R"("-inf")"}},
                                     CurrencyPair("BTC", "USD"));
         },
         listed + "order 230181737576050688: its filledValue is not a finite number (-inf)"},
        {exchanges::KucoinSpot, "kucoin_spot open orders, funds dealt of -1e400 kept as text",
         [] {
             return open_orders_told(factory_stand_ins::account(exchanges::KucoinSpot), kucoin_stand_ins().kucoin,
                                     "/api/v1/orders", "kucoin/classic/orders-page.response.json",
                                     {{{"data", "items", "0", "fee"}, R"("-1e400")"}}, CurrencyPair("BTC", "USDT"));
         },
         listed + "order 5c35c02703aa673ceec2a168: its fee is not a finite number (-inf)"},
        {exchanges::BybitCopyTrade, "bybit_copy_trade open orders, a take-profit of -inf",
         [] {
             // The client is built before the answer is set, as in open_orders_told. That helper
             // is not used because the body is written out here, not made from a fixture.
             auto client = client_of(factory_stand_ins::account(exchanges::BybitCopyTrade));
             if (!client) return std::string("no client");
             // The copy-trading order list's record, as the stand-in answers it.
             bybit_stand_ins().bybit.answer_next(
                 "/contract/v3/private/copytrading/order/list",
                 support::ScriptedResponse{
                     .body = R"({"retCode":0,"retMsg":"OK","result":{"list":[{"orderId":"copy-1","orderLinkId":"",)"
                             R"("symbol":"BTCUSDT","price":"30000","qty":"0.01","side":"Buy","isIsolated":false,)"
                             R"("leverage":"10","leavesQty":"","leavesValue":"","cumExecValue":"","cumExecFee":"",)"
                             R"("timeInForce":"GoodTillCancel","copyTradeOrderStatus":"New","takeProfit":"-inf",)"
                             R"("stopLoss":"","tpTriggerBy":"UNKNOWN","slTriggerBy":"UNKNOWN",)"
                             R"("createdTime":"1684738540559","updatedTime":"1684738540561"}]},"retExtInfo":{},)"
                             R"("time":1684738540561})"});
             auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
             return open ? std::string("listed") : open.error().to_string();
         },
         listed + "order copy-1: its list.takeProfit is not a finite number (-inf)"},
        {exchanges::ZoomexInverse, "zoomex_inverse open orders",
         [] {
             // The inverse list has a path and a fixture of its own, so the order named differs
             // from the one in the linear row.
             return open_orders_told(factory_stand_ins::account(exchanges::ZoomexInverse), zoomex_stand_ins().zoomex,
                                     "/private/v1/order/list/inverse", "zoomex/order/list.inverse.response.json",
                                     {{{"result", "data", "0", "price"}, R"("NaN")"}}, std::nullopt,
                                     [] { return zoomex_stand_ins().zoomex.serve_recorded_bodies(); });
         },
         listed + "order b2c3d4e5-0002-4f60-9bac-1d2e3f4a5b6c: its price is not a number (NaN)"},
    };
    // Has to come before the check below: the markets found in the second table alone, such as
    // BinanceInverse, would otherwise be reported as having no row.
    roads.insert(roads.end(), more.begin(), more.end());
    // The markets whose records no row of their own reads, and why.
    const std::vector<factory_test::WithoutRow> without = {
        {{exchanges::BybitInverse, exchanges::BybitOption, exchanges::BybitSpot, exchanges::BybitSpotMargin},
         "Bybit's one order record (bybit/models/order.h) and stream, read as in BybitLinear's rows"},
        {{exchanges::OkxLinear, exchanges::OkxInverse, exchanges::OkxOption, exchanges::OkxSpotMargin},
         "OKX's one order record (okx/models/order.h), read as in OkxSpot's row"},
        {{exchanges::GateIoInverse}, "Gate.io's futures order record (gateio/models/order.h), GateIoLinear's row"},
        {{exchanges::KucoinSpotMargin}, "KuCoin's spot order record (kucoin/models/order.h), KucoinSpot's row"},
    };
    // Compares markets alone and runs no road. A market that reads its orders with a record of its
    // own belongs in the tables; the list of exceptions is for those whose record another market's
    // row already reads, and each entry names that record.
    factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("RecordFigures"),
                                                factory_test::markets_of(roads), without);

    for (const Road& road : roads) {
        // Called once and kept, since a second call would run the whole road again just to print
        // its text.
        const std::string told = road.told();
        // EXPECT lets the remaining roads run after one has failed. The message gives the row's
        // name and the road's whole text, which tells a wrong wording from "listed", "no client"
        // or "nothing delivered".
        EXPECT_NE(told.find(road.refusal), std::string::npos) << road.name << ": " << told;
    }
}

// What a road says of a balance one of whose figures is not a finite number: a REST list fails naming its coin; a
// wallet stream leaves the coin out with a WARN naming it and delivers the others (here Gate.io's, which polls the
// REST balances; the pushed streams' rows are in push_records_test.cpp).
TEST(RecordFigures, ABalanceWhoseFigureIsNotAFiniteNumberReachesNoStrategyOnAnyRoad) {
    const auto rest_told = [](Exchange market, auto& stand_in, std::string path, std::string_view name,
                              std::vector<Edit> edits, std::optional<ExtraParams> extras = {}) {
        auto client = client_of(factory_stand_ins::account(market));
        if (!client) return std::string("no client");
        stand_in.answer_next(std::move(path), support::ScriptedResponse{.body = edited(name, edits)});
        // Asks for no single coin, so the broken one is met among the others; the refusal must
        // then name it.
        auto balances = run([&] { return client->get_account_balance(std::nullopt, extras); });
        return balances ? std::string("read") : balances.error().to_string();
    };
    // The rows capture rest_told by reference, which is sound because they are run by the loop
    // below, while it is still in scope.
    const std::vector<Road> roads = {
        {exchanges::BybitLinear, "bybit_linear REST balances, a wallet balance of NaN",
         [&] {
             // The coin is found by position, the first of the first account in the list, and the
             // refusal has to turn that into its name, BTC. The account type goes along as an
             // extra.
             return rest_told(exchanges::BybitLinear, bybit_stand_ins().bybit, "/v5/account/wallet-balance",
                              "bybit/v5/account/wallet-balance.response.json",
                              {{{"result", "list", "0", "coin", "0", "walletBalance"}, R"("NaN")"}},
                              ExtraParams{{"account_type", "UNIFIED"}});
         },
         "Unable to parse balances: coin BTC: its wallet balance is not a number (NaN)"},
        {exchanges::GateIoLinear, "gateio_linear REST balances, an available balance of -1e400",
         [&] {
             // Here the balances are an object keyed by coin, so the path has "USDT" where Bybit's
             // has a position. The member broken is "available", but the refusal speaks of the
             // wallet balance.
             return rest_told(exchanges::GateIoLinear, gateio_stand_ins().gateio, "/api/v4/margin/cross/accounts",
                              "gateio/unified/accounts.response.json",
                              {{{"balances", "USDT", "available"}, R"("-1e400")"}});
         },
         "Unable to parse balances: coin USDT: its wallet balance is not a finite number (-inf)"},
        {exchanges::GateIoLinear, "gateio_linear wallet stream, a frozen balance of inf",
         [] {
             // As in pushed_told, the pool and the capture are made first so that they outlive the
             // listener and are there for its first WARN.
             platform::async::Runtime pool{2};
             platform::log::ScopedCapture capture;
             // Set before the listener exists, because this stream gets its balances by asking the
             // REST path, and its first poll must meet the edited answer. ETH is broken through
             // its "freeze" member.
             gateio_stand_ins().gateio.answer_next(
                 "/api/v4/margin/cross/accounts",
                 support::ScriptedResponse{.body = edited("gateio/unified/accounts.response.json",
                                                          {{{"balances", "ETH", "freeze"}, R"("inf")"}})});
             auto listener = support::run_on_pool(
                 pool,
                 create_wallet_listener(factory_stand_ins::account(exchanges::GateIoLinear), std::nullopt,
                                        {{1, 1h}, 5s}, support::quick_reconnect(), std::nullopt, new_string_cache(100)),
                 20s);
             if (!listener) return "no listener: " + listener.error().to_string();
             auto balances = support::run_on_pool(pool, (*listener)->unified_wallet_listener(), 20s);
             if (!balances) return "no stream: " + balances.error().to_string();
             // The first item is taken as the balances, with no loop around it as in pushed_told:
             // the coins that can be read must come with the very first poll.
             auto first = support::receive_within(pool, *balances, "the balances beside it");
             if (!first) return std::string("nothing delivered");
             // Joins the coins in the order delivered, each followed by a space, so one comparison
             // checks which coins came, how many, and in what order.
             std::string coins;
             for (const auto& balance : *first) coins += balance.coin + " ";
             // ETH must be missing and the other two present. An ETH delivered with a made-up
             // figure would fail here, even if the WARN below were right.
             EXPECT_EQ(coins, "POINT USDT ");
             // Read after the delivery, as the WARN concerns a coin of the same answer as the
             // balances just received.
             const auto skipped = capture->matching({.level = Level::Warn, .contains = " skipped: "});
             return skipped.empty() ? "no WARN" : skipped.front().message;
         },
         "Balance of coin ETH skipped: its wallet balance is not a finite number (inf)"},
    };
    // The same check as for the orders. There is no comparison with the registry here, so a market
    // without a balance row is not reported by this test.
    for (const Road& road : roads) {
        const std::string told = road.told();
        EXPECT_NE(told.find(road.refusal), std::string::npos) << road.name << ": " << told;
    }
}

}  // namespace
}  // namespace record_figures_test
