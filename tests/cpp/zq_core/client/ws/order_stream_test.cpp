// The kit's order stream on a made-up venue whose stream is its frames and rows alone, against the loopback
// exchange stand-in: the symbols the consumer holds (nothing loaded) and its own, the updates of a push with the
// records that do not read or convert skipped and named, frames that do not read, the `resumed` mark after a drop with
// its reconnection lines, and the rows' words for a failed opening or subscription.

#include "zq_core/client/ws/order_stream.h"

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "support/quick_reconnect.h"
#include "support/run_on_pool.h"
#include "support/test_ca.h"
#include "support/ws_exchange_stand_in.h"
#include "test_builder.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/domain/exchanges/gmex.h"

namespace order_stream_test {

// A record of the venue's order pushes: "orders:" and a JSON list of them.
struct VenueOrder {
    std::string orderId;
    std::string symbol;
};

}  // namespace order_stream_test

// Both fields are required keys: a record without `orderId` fails to read with "missing field
// `orderId`", which the first test looks for in the log.
template <>
struct platform::json::Describe<order_stream_test::VenueOrder> {
    static constexpr auto description =
        record<order_stream_test::VenueOrder>("VenueOrder", field(&order_stream_test::VenueOrder::orderId, "orderId"),
                                              field(&order_stream_test::VenueOrder::symbol, "symbol"));
};

namespace order_stream_test {
namespace {

using namespace std::chrono_literals;
using namespace zq_core::client::ws;
using namespace zq_core::domain;
using platform::log::Level;
using platform::net::ws::Message;
namespace ws_testing = zq_core::client::ws::testing;

// Three distinct targets, so a log check also proves which part spoke: reconnection lines, frames
// that do not read, and the consumer's own lines about skipped orders and subscription answers.
constexpr const char* reconnect_target = "venue::ws::private";
constexpr const char* stream_target = "venue::ws";
constexpr const char* consumer_target = "venue::consumer";

// The venue's market row: what the kit reads of it, and the stand-in's address.
struct VenueMarket {
    Exchange exchange;
    std::string_view order_topic;
    std::string_view order_listener_target;
    std::string url;
};

using VenueClient = PrivateClient<VenueMarket>;

// The fallback `create` hands to `open_at` for when no symbols are held. It always fails, so an
// opening that succeeds shows that the held map was used.
platform::async::Awaitable<std::expected<VenueClient::SymbolInfoMap, GeneralError>> no_symbol_list() {
    co_return std::unexpected(GeneralError("the venue lists no symbols"));
}

// The unnamed parameters are dropped, credentials included: the builder receives only the url.
// Whether `held` has a value decides if `no_symbol_list` is needed.
platform::async::Awaitable<std::expected<VenueClient, WsError>> create(const VenueMarket& market,
                                                                       StreamSettings settings, std::string,
                                                                       std::string, std::optional<std::string>,
                                                                       Environment, SharedCache,
                                                                       std::optional<VenueClient::SymbolInfoMap> held) {
    return VenueClient::open_at(
        market, std::move(settings), market.url, "venue-orders",
        [](const std::string& url) { return std::make_shared<const ws_testing::TestBuilder>(url); }, std::move(held),
        &no_symbol_list);
}

std::expected<std::string, GeneralError> address(const VenueMarket& market, Environment) { return market.url; }

// Sorts a frame by its prefix: "ok:" is a subscription answer, "orders:" a push, and anything else
// is reported as unread. `text` is a view into the frame's payload, so the frame has to outlive
// this coroutine, including its suspension at the table lookup.
platform::async::Awaitable<std::optional<UnifiedOrderUpdates>> read(
    const Message& frame, OrderStreamReading& reading, Exchange, const zq_core::client::rest::SymbolsListing& listing,
    const OrderStreamContext& context) {
    const std::string_view text = frame.payload;
    if (text.starts_with("ok:")) co_return reading.answered(OrderStreamAnswer::Subscription, false, text);
    if (!text.starts_with("orders:")) co_return reading.unread_frame("not a frame of the venue", text);
    // 7 is the length of "orders:", leaving the bare JSON list. A bad record inside the list does
    // not fail the parse, as the partial list lets its neighbours through; only text that is no
    // such list ends in the error branch below.
    auto records = platform::json::from_str<platform::json::PartialList<VenueOrder>>(text.substr(7));
    if (!records) co_return reading.unread_frame(records.error().display(), text);
    // Looked up for all records before converting, because the conversion lambda below is an
    // ordinary function and cannot await.
    const auto tables = co_await zq_core::client::rest::ListedTables::of(*records, &VenueOrder::symbol, listing);
    co_return reading.updates(*records, "orderId", &VenueOrder::orderId,
                              [&](const VenueOrder& order) -> std::expected<UnifiedOrderUpdate, GeneralError> {
                                  // BTCUSDT is found in the listing's table. ETHUSDT is not, but
                                  // splits into ETH and USDT, a pair in `own_symbols`. NOPE and
                                  // ETHUSDC match neither, so the result is null and the record is
                                  // skipped with an error naming the symbol.
                                  const auto* info =
                                      stream_symbol(order.symbol, tables(order.symbol), context.own_symbols);
                                  if (info == nullptr)
                                      return std::unexpected(GeneralError("unknown symbol " + order.symbol));
                                  UnifiedOrderUpdate update;
                                  update.symbol = info->symbol;
                                  update.exchange_order_id = order.orderId;
                                  return update;
                              });
}

std::string failure(const WsError& error, std::chrono::nanoseconds) {
    return "The venue's order stream: " + error.to_string();
}

// The initializers go by position, and the two targets have the same type, so swapping them would
// still compile. The object is used as a template argument and therefore has to stay at namespace
// scope.
const OrderStreamRows<VenueClient> venue_stream{&create, &address, &read, &failure, reconnect_target, stream_target};

class OrderStreamTest : public ::testing::Test {
protected:
    OrderStreamTest() { market.url = stand_in.url(); }

    StreamSettings settings() const {
        StreamSettings s;
        s.retry_config = WsRetryConfig{RetryConfig{1, 1h}, 5s};
        s.reconnect_config = support::quick_reconnect();
        s.connect_options.ca_file = ca.ca_file();
        return s;
    }

    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    std::expected<OrderStreamOf<venue_stream>, WsError> open(OrderStreamContext context) {
        return run(open_order_stream<venue_stream>(market, settings(), "key", "secret", std::nullopt,
                                                   Environment::Mainnet, new_string_cache(10), std::move(context)));
    }

    std::vector<std::string> ids(const UnifiedOrderUpdates& batch) const {
        std::vector<std::string> out;
        for (const auto& update : batch.updates) out.push_back(update.exchange_order_id);
        return out;
    }

    platform::log::ScopedCapture capture;
    support::TestCa ca;
    support::WsExchangeStandIn stand_in{ca};
    VenueMarket market{exchanges::GmexSpot, "orders", "venue::orders", {}};
    platform::async::Runtime pool{2};
};

TEST_F(OrderStreamTest, ReadsTheRecordsOfEachPushAndMarksTheResumptionAfterADrop) {
    OrderStreamContext context;
    context.log_target = consumer_target;
    context.market_symbols.emplace();
    context.market_symbols->emplace("BTCUSDT", UnifiedSymbolInfo{.symbol = CurrencyPair("BTC", "USDT")});
    // A symbol the market's list lacks is the consumer's own, found by the pair it splits into at "USDT".
    context.own_symbols.emplace(CurrencyPair("ETH", "USDT"), UnifiedSymbolInfo{.symbol = CurrencyPair("ETH", "USDT")});
    auto client = open(std::move(context));
    ASSERT_TRUE(client.has_value()) << client.error().to_string();
    // The consumer's own ETH/USDT is not merged into the client's map, which holds just the one
    // market symbol.
    EXPECT_EQ(client->unified_symbol_info()->size(), 1u);
    auto updates = run(start_order_update_stream<venue_stream>(*client));
    ASSERT_TRUE(updates.has_value()) << updates.error().message();

    // Everything up to the drop is sent before anything is received. This frame has no known
    // prefix, so it yields two warnings and no batch, and the stream carries on.
    stand_in.send(Message::text("garbled"));
    // Of five records, o-1 and o-5 convert. o-2 and o-6 have unknown symbols and the third has no
    // order id, so each of these is skipped with its own warning.
    stand_in.send(Message::text(
        R"(orders:[{"orderId":"o-1","symbol":"BTCUSDT"},{"orderId":"o-2","symbol":"NOPE"},{"symbol":"BTCUSDT"},)"
        R"({"orderId":"o-5","symbol":"ETHUSDT"},{"orderId":"o-6","symbol":"ETHUSDC"}])"));
    // Taken just before the last frame is sent, as the lower bound for `down_since`. A time kept
    // from the opening of the connection would fall below it.
    const auto before_last_frame = std::chrono::system_clock::now();
    // With no update from this frame, the next batch after the first push must be the resumption.
    // The frame still counts as the last word heard from the exchange.
    stand_in.send(Message::text(R"(orders:[{"orderId":"o-3","symbol":"NOPE"}])"));  // gives nothing
    stand_in.drop();
    auto first = support::receive_within(pool, *updates, "the first push's updates");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(ids(*first), (std::vector<std::string>{"o-1", "o-5"}));
    EXPECT_EQ(first->updates.at(1).symbol, CurrencyPair("ETH", "USDT"));
    EXPECT_FALSE(first->resumed);
    auto resumed = support::receive_within(pool, *updates, "the resumption");
    ASSERT_TRUE(resumed.has_value());
    // Marked with when the connection that went down last heard the exchange: its last frame's arrival.
    EXPECT_TRUE(resumed->resumed);
    EXPECT_TRUE(resumed->updates.empty());
    ASSERT_TRUE(resumed->down_since.has_value());
    // The bound is cut to the unit of `UtcTime` before comparing. If that unit were a microsecond,
    // a frame sent at 5.7 and heard at 5.9 would be stamped 5, below an uncut 5.7. The upper bound
    // needs no cut, since dropping digits only lowers the stamp.
    EXPECT_GE(*resumed->down_since,
              std::chrono::time_point_cast<zq_core::domain::UtcTime::duration>(before_last_frame));
    EXPECT_LE(*resumed->down_since, std::chrono::system_clock::now());
    // Sent only once the resumption has been received, so it travels over the new connection and
    // shows that the subscription works there.
    stand_in.send(Message::text(R"(orders:[{"orderId":"o-4","symbol":"BTCUSDT"}])"));
    auto after = support::receive_within(pool, *updates, "the updates after the resumption");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(ids(*after), std::vector<std::string>{"o-4"});

    struct Line {
        Level level;
        const char* target;
        std::string message;
    };
    const std::string shown = stand_in.url();
    // Each line is looked up separately, so their order here is not asserted. The record without
    // an id is named by its place in the push, counted from 1.
    const std::vector<Line> lines{
        {Level::Warn, stream_target, "Failed to deserialize message (skipped 1): not a frame of the venue"},
        {Level::Warn, stream_target, "Message not read: garbled"},
        {Level::Warn, consumer_target, "Order update of order o-2 skipped: unknown symbol NOPE"},
        {Level::Warn, consumer_target,
         "Order update of order (record 3 of its push, no order id) skipped: missing field `orderId`"},
        {Level::Warn, consumer_target, "Order update of order o-6 skipped: unknown symbol ETHUSDC"},
        {Level::Warn, consumer_target, "Order update of order o-3 skipped: unknown symbol NOPE"},
        {Level::Warn, reconnect_target, "Reconnecting to " + shown + "..."},
        {Level::Warn, reconnect_target, "Reconnected to " + shown + "..."},
        {Level::Debug, consumer_target, "Received operation websocket response: ok:orders"},
    };
    for (const auto& [level, target, message] : lines) {
        EXPECT_TRUE(capture->logged({.level = level, .target = target, .message = message})) << message << "\n"
                                                                                             << capture->report();
    }
    // After the drop the client has to authenticate again before it subscribes again, in that
    // order.
    EXPECT_EQ(stand_in.texts(2),
              (std::vector<std::string>{std::string("auth:key:") + ws_testing::planted_secret, "sub:orders"}));
}

TEST_F(OrderStreamTest, AFailedOpeningOrSubscriptionReadsInTheRowsWords) {
    // No symbols held: the venue's list is asked for, and fails.
    auto unlisted = open({});
    ASSERT_FALSE(unlisted.has_value());
    EXPECT_EQ(unlisted.error().to_string(), "Unknown: The venue's order stream: Unknown: the venue lists no symbols");

    OrderStreamContext context;
    // An empty map still counts as held, so this opening succeeds without asking for the list.
    context.market_symbols.emplace();
    auto client = open(std::move(context));
    ASSERT_TRUE(client.has_value()) << client.error().to_string();
    // Set after the opening and before the stream starts, so only the subscription can fail.
    stand_in.refuse_topic("orders", "no such topic");
    auto updates = run(start_order_update_stream<venue_stream>(*client));
    ASSERT_FALSE(updates.has_value());
    EXPECT_TRUE(updates.error().message().starts_with("The venue's order stream: ")) << updates.error().message();
    EXPECT_NE(updates.error().message().find("no such topic"), std::string::npos) << updates.error().message();
}

}  // namespace
}  // namespace order_stream_test
