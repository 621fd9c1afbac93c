#pragma once

// The order stream of an account, for every exchange whose private stream carries order updates. The exchange
// gives its rows (`OrderStreamRows`: how its client opens for the order stream, its address, what each frame is,
// the name its failure texts carry, its targets) and each market's row names the order topic and the listener's
// target; the kit does the rest: the opening with what the consumer lends, the listener of the order topic, the
// reading and the failure texts every order stream shares.
//
//     // ws/private/order_listener.cpp: the exchange's frames and rows
//     Awaitable<std::optional<UnifiedOrderUpdates>> read(const Message& frame, OrderStreamReading& reading,
//                                                        Exchange market, const SymbolsListing& listing,
//                                                        const OrderStreamContext& context) {
//         ... a frame that does not read: co_return reading.unread_frame(error, reason);
//         ... an answer:                  co_return reading.answered(OrderStreamAnswer::Subscription, refused, ...);
//         ... a push: the tables of its records' symbols, then their updates
//         const auto tables = co_await ListedTables::of(push.data, &Order::symbol, listing);
//         co_return reading.updates(push.data, "orderId", &Order::orderId, convert);   // convert with tables(symbol)
//     }
//     const OrderStreamRows<Client> order_stream{.create = &create, .address = &address, .read = &read,
//                                                .reconnect_target = "newex::ws::client::private",
//                                                .stream_target = "newex::ws::client", .exchange_name = "Newex"};
//
//     auto client = co_await open_order_stream<order_stream>(market, settings, key, secret, id, env, cache, context);
//     auto updates = co_await start_order_update_stream<order_stream>(*client);  // QueueReceiver of updates
//
// The factory's arm is `open_order_stream_with_key<order_stream>` (ri_vevizidav/client/listener_arm.h) behind
// `OrderStreamListener<order_stream>` (ri_vevizidav/client/listener_adapter.h).
//
// - The reading: every record of a push that does not read or does not convert, or one of whose figures is not a finite
//   number (zq_core/domain/record_figures.h: its update's or fill's, then any of the venue's record), is logged at
//   WARN under the reading's target ("Order update of order <id> skipped: <why>", an execution's "Execution of order
//   <id> skipped: <why>"; a record without an id is named by its place: "(record 2 of its push, no order id)") and
//   the others go on; a push none of whose records converts gives nothing. A frame that does not read is logged at
//   WARN under the stream's target ("Failed to deserialize message (skipped <n>): <error>", then "Message not read:
//   <reason>"); n counts the connection's, from its login. An answer is logged at DEBUG under the reading's target
//   ("Received operation websocket response: <shown>"), a heartbeat's not at all. The reading's target is the
//   consumer's (`OrderStreamContext::log_target`), else the market's `order_listener_target`.
// - Reconnections: WARN "Reconnecting to <address>..." when the connection drops (and the consumer's
//   `OrderStreamContext::on_dropped` is told) and WARN "Reconnected to <address>..." once the order topic is
//   confirmed again, both under the rows' `reconnect_target`; the address is the market's through the endpoint
//   overrides. Each reconnection line, a failed attempt's too, begins with the
//   consumer's `OrderStreamContext::line_prefix` (whose account it is, of several alike).
// - `resumed`: every confirmation of the order topic after the first (the stream was down and is subscribed again) is
//   an item of its own with `resumed` set and no update, in order with the pushes, right after "Reconnected to
//   <address>...": what was pushed while the stream was down is lost, so the consumer asks what changed on its orders
//   then. A reconnection on which the exchange refuses the execution topic goes on with the order topic alone (said
//   once, the rows' `refused_at_reconnect` line), and asks the executions again at the next. Its `down_since` is when
//   the last frame of the connection that went down arrived (a stalled connection's silence began then), by this
//   machine's clock.
// - The listener holds the topic until the connection closes (no unsubscription goes out) and writes no line of
//   its own: the reading's are the stream's. A failed opening or subscription fails with the rows' text: the order
//   stream's own words (order_stream_error) in the rows' `exchange_name`, "Subscription refused by Newex: <text>".

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/async/queue.h"
#include "platform/async/task.h"
#include "platform/json/partial_list.h"
#include "platform/log/log.h"
#include "platform/net/ws/message.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/exchange_client.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/domain/subscription_message.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/record_figures.h"

namespace zq_core::client::ws {

// How long each stage of an order stream's opening may take: the connection (TCP, TLS and the upgrade), the
// login's answer and the subscription's answer. The order updates are what the consumer settles its orders by,
// and until the stream is subscribed again it hears of none, so a stage that stalls is given up and the attempt
// made again after 10 s rather than the 30 s the other streams wait; a venue that answers at all does so well
// within it.
inline constexpr std::chrono::seconds order_stream_connect_limit{10};

// The most order updates that wait for their consumer; while the channel is full the listener waits, and with it
// the connection: nothing is dropped.
inline constexpr std::size_t order_stream_capacity = 65535;

// An exchange's private client of the order stream, with what its consumer lent the reading.
template <class Client>
class OrderStreamClient : public Client {
public:
    OrderStreamClient(Client client, domain::OrderStreamContext context)
        : Client(std::move(client)), context_(std::make_shared<const domain::OrderStreamContext>(std::move(context))) {}
    const std::shared_ptr<const domain::OrderStreamContext>& context() const { return context_; }

private:
    std::shared_ptr<const domain::OrderStreamContext> context_;
};

// What an answer on the order stream is to the reading.
enum class OrderStreamAnswer { Login, Subscription, Heartbeat, Other };

// The reading of one order stream's frames; one per listener, called by its task alone.
class OrderStreamReading {
public:
    // `target`: where the reading's lines go (the consumer's, else the market's listener target); `endpoint`: the
    // client's address; `reconnect_target`: the reconnection lines'; `stream_target`: the lines of frames that do
    // not read; `line_prefix`: what begins the reconnection line (the consumer's context's); `topics`: how many
    // topics each connection subscribes.
    OrderStreamReading(std::string target, const std::string& endpoint, std::string_view reconnect_target,
                       std::string_view stream_target, std::string line_prefix = {}, std::size_t topics = 1);

    // A frame has arrived (before it is read): the connection was up until now.
    void heard();

    // A frame that does not read: `error` as the reader gave it, `reason` what was wrong with it.
    std::nullopt_t unread_frame(std::string_view error, std::string_view reason);

    // An answer (`shown`: its debug form), refused or not. The login's answer starts the count of unread frames
    // again; the first confirmation of each connection after the first connection's gives the `resumed` mark (the
    // confirmations of its other topics say nothing more).
    std::optional<domain::UnifiedOrderUpdates> answered(OrderStreamAnswer answer, bool refused, std::string_view shown);

    // The updates of a push's records: `convert` gives a record's update or the error whose `message()` says why
    // not; `id` is the record's order id and `id_member` its key in the records that did not read.
    template <class Record, class Id, class Convert>
    std::optional<domain::UnifiedOrderUpdates> updates(const platform::json::PartialList<Record>& records,
                                                       std::string_view id_member, Id id, Convert convert) {
        return read(records, "Order update", id_member, id, convert,
                    [](domain::UnifiedOrderUpdates& out, auto update) { out.updates.push_back(std::move(update)); });
    }

    // The fills of an execution push's records, read as `updates` reads an order push's: `convert` gives a record's
    // fill, none for a record that fills no order, or the error whose `message()` says why not. A record set aside
    // is said as an execution's ("Execution of order <id> skipped: <why>").
    template <class Record, class Id, class Convert>
    std::optional<domain::UnifiedOrderUpdates> fills(const platform::json::PartialList<Record>& records,
                                                     std::string_view id_member, Id id, Convert convert) {
        return read(records, "Execution", id_member, id, convert, [](domain::UnifiedOrderUpdates& out, auto fill) {
            if (fill) out.fills.push_back(std::move(*fill));
        });
    }

    const std::string& target() const { return target_; }

private:
    // What a push's records give, each converted record handed to `take`; nothing for a push that gives nothing.
    template <platform::json::DescribedRecord Record, class Id, class Convert, class Take>
    std::optional<domain::UnifiedOrderUpdates> read(const platform::json::PartialList<Record>& records,
                                                    std::string_view what, std::string_view id_member, Id id,
                                                    Convert& convert, Take take) {
        domain::UnifiedOrderUpdates out;
        for (const auto& unread : records.unread) skipped(what, unread_order_id(unread, id_member), unread.reason());
        for (const Record& record : records) {
            auto converted = convert(record);
            if (!converted) {
                skipped(what, std::invoke(id, record), converted.error().message());
                continue;
            }
            if (auto unreadable = unreadable_figure(*converted)) {
                skipped(what, std::invoke(id, record), *unreadable);
                continue;
            }
            if (auto unreadable = domain::unreadable_venue_figure(record)) {
                skipped(what, std::invoke(id, record), *unreadable);
                continue;
            }
            take(out, std::move(*converted));
        }
        if (out.updates.empty() && out.fills.empty()) return std::nullopt;
        return out;
    }

    // A converted record's figure that is not a finite number (domain::unreadable_figure): it does not read.
    static std::optional<std::string> unreadable_figure(const domain::UnifiedOrderUpdate& update) {
        return domain::unreadable_figure(update);
    }
    static std::optional<std::string> unreadable_figure(const std::optional<domain::UnifiedFill>& fill) {
        return fill ? domain::unreadable_figure(*fill) : std::nullopt;
    }

    // "<what> of order <id> skipped: <why>" ("Order update", "Execution").
    void skipped(std::string_view what, std::string_view id, std::string_view why) const;
    static std::string unread_order_id(const platform::json::UnreadElement& unread, std::string_view id_member);

    std::string target_;
    std::string shown_;
    std::string line_prefix_;
    std::string_view reconnect_target_;
    std::string_view stream_target_;
    int unread_frames_ = 0;          // frames of the connection that did not read
    std::size_t topics_ = 1;         // the topics each connection subscribes
    std::size_t confirmed_ = 0;      // the current connection's topics confirmed so far
    std::size_t subscriptions_ = 0;  // connections confirmed
    // When the latest frame arrived, and the one before it: at a login's answer, the one before is the last frame of
    // the connection that went down.
    std::optional<domain::UtcTime> latest_frame_;
    std::optional<domain::UtcTime> frame_before_;
    bool subscribed_ = false;  // the order topic is confirmed on the current connection
    std::optional<domain::UtcTime> down_since_;
};

// Why an opening of an order stream failed on its connection, in the words of the stream of `exchange` ("Bybit"):
// "Connection rejected: <body>" (or "Unknown reason"), "Login refused by <exchange>: <text>", "Subscription refused
// by <exchange>: <text>" (the exchange's text of a refused login or re-subscription), order_stream_unanswered's text
// for an answer that did not come, else "Failed to connect: <WebSocket error>". `limit` is the opening's answer
// limit. Also the reconnection lines' reason for a failed attempt (the builder's `shown_failure`).
std::string order_stream_connection_failure(std::string_view exchange, const platform::net::ws::WsError& error,
                                            std::chrono::nanoseconds limit);

// "No answer to the login and subscription within 10s".
std::string order_stream_unanswered(std::chrono::nanoseconds limit);

// Why the order stream could not be opened or subscribed, in the words of the stream of `exchange`: an unknown
// error's message, a connection's failure as order_stream_connection_failure words it, a refused topic
// "Subscription refused by <exchange>: <text>", a subscription that went unanswered as order_stream_unanswered;
// any other error's own text. `limit` is the limit of the wait that went unanswered.
std::string order_stream_error(std::string_view exchange, const WsError& error, std::chrono::nanoseconds limit);

// What an exchange's order stream is beside the kit, for its private client `C` (a PrivateClient of its market
// entry, whose row names `order_topic`, "order.linear", and `order_listener_target`). Defined once per exchange
// (they hold function pointers: `extern const` in the header, defined in the .cpp).
template <class C>
struct OrderStreamRows {
    using Client = C;
    using Market = typename C::MarketEntry;
    using SymbolInfoMap = typename C::SymbolInfoMap;

    // The client with the order stream's rules (its login, its answers awaited, its lines), over the market's
    // symbols when they are `held`, else loading them as the exchange's other clients do (PrivateClient::open).
    platform::async::Awaitable<std::expected<C, WsError>> (*create)(const Market& market, StreamSettings settings,
                                                                    std::string api_key, std::string api_secret,
                                                                    std::optional<std::string> client_id,
                                                                    domain::Environment environment,
                                                                    domain::SharedCache cache,
                                                                    std::optional<SymbolInfoMap> held);
    // The market's address in `environment`, before the overrides (the reconnection lines); a refusal is
    // `create`'s to report.
    std::expected<std::string, domain::GeneralError> (*address)(const Market& market, domain::Environment environment);
    // What a frame of `market`'s stream is, read into `reading`: its records converted against the table that
    // lists each record's symbol (`listing`: the market's own, or for a symbol listed since the stream opened, its
    // list asked again: PrivateClient::symbols_listing, rest::ListedTables) and the consumer's own
    // (`context.own_symbols`), a record's found by domain::stream_symbol; a record of another market is skipped.
    // The frame and the arguments live until the reading completes.
    platform::async::Awaitable<std::optional<domain::UnifiedOrderUpdates>> (*read)(
        const platform::net::ws::Message& frame, OrderStreamReading& reading, domain::Exchange market,
        const rest::SymbolsListing& listing, const domain::OrderStreamContext& context);
    // Why the opening or the subscription failed, in the stream's words; `limit`: that of the wait that went
    // unanswered. None: the order stream's own words (order_stream_error) in the name of `exchange_name`.
    std::string (*failure)(const WsError& error, std::chrono::nanoseconds limit) = nullptr;
    std::string_view reconnect_target;    // the reconnection lines'
    std::string_view stream_target;       // the lines of frames that do not read
    std::string_view exchange_name = {};  // "Bybit": "Subscription refused by Bybit: <text>"

    // The stream's words for why its opening or subscription failed.
    std::string failed(const WsError& error, std::chrono::nanoseconds limit) const {
        return failure != nullptr ? failure(error, limit) : order_stream_error(exchange_name, error, limit);
    }
};

// Whether a market's order stream subscribes the market's executions too (its row names an `execution_topic`,
// "execution.linear"): every fill then comes as an execution of its own, with the exchange's id.
template <class Market>
bool tells_fills(const Market& market) {
    if constexpr (requires { market.execution_topic; }) {
        return !market.execution_topic.empty();
    } else {
        return false;
    }
}

// The topics a market's order stream holds: its execution topic where it has one, then its order topic.
template <class Market>
std::vector<domain::SubscriptionMessage> order_stream_topics(const Market& market) {
    std::vector<domain::SubscriptionMessage> topics;
    if constexpr (requires { market.execution_topic; }) {
        if (!market.execution_topic.empty()) topics.push_back({std::string(market.execution_topic), {}, {}});
    }
    topics.push_back({std::string(market.order_topic), {}, {}});
    return topics;
}

// The client of the order stream whose rows are `rows`.
template <const auto& rows>
using OrderStreamOf = OrderStreamClient<typename std::remove_cvref_t<decltype(rows)>::Client>;

// The address of `endpoint` as the stream opens it: through the endpoint overrides.
std::string shown_stream_address(const std::string& endpoint);

// `settings` with the drop logged first: WARN "Reconnecting to <address>..." under `target` (after the policy's
// `line_prefix`), then what the caller's settings do.
StreamSettings logging_reconnections(StreamSettings settings, const std::string& endpoint, std::string_view target);

using OrderTopicReceiver = platform::async::QueueReceiver<domain::UnifiedOrderUpdates>;

// Subscribes `entries` on `ws` and starts the listener whose items `read` gives (at most `capacity` waiting), under
// the client's id. Fails with the subscription's error.
platform::async::Awaitable<std::expected<OrderTopicReceiver, WsError>> listen_order_topic(
    std::shared_ptr<WsExchangeClient> ws, std::string client_id, std::vector<domain::SubscriptionMessage> entries,
    std::string_view target,
    std::function<
        platform::async::Awaitable<std::optional<domain::UnifiedOrderUpdates>>(const platform::net::ws::Message&)>
        read,
    std::size_t capacity);

// The reader of one listener's frames: the rows' `read` over the kit's reading, with the client's market and
// symbols and the consumer's context.
template <class Client>
class OrderFrameReader {
public:
    OrderFrameReader(const OrderStreamRows<Client>& rows, const OrderStreamClient<Client>& client)
        : rows_(&rows),
          reading_(client.context()->log_target.empty() ? std::string(client.market().order_listener_target)
                                                        : client.context()->log_target,
                   client.endpoint(), rows.reconnect_target, rows.stream_target, client.context()->line_prefix,
                   order_stream_topics(client.market()).size()),
          market_(client.exchange()),
          listing_(client.symbols_listing()),
          context_(client.context()) {}

    // Called by the listener's task alone, one frame at a time.
    platform::async::Awaitable<std::optional<domain::UnifiedOrderUpdates>> operator()(
        const platform::net::ws::Message& frame) {
        reading_.heard();
        co_return co_await rows_->read(frame, reading_, market_, listing_, *context_);
    }

private:
    const OrderStreamRows<Client>* rows_;
    OrderStreamReading reading_;
    domain::Exchange market_;
    rest::SymbolsListing listing_;
    std::shared_ptr<const domain::OrderStreamContext> context_;
};

// The reading of `frame` by `reader`, which it keeps while it runs.
template <class Reader>
platform::async::Awaitable<std::optional<domain::UnifiedOrderUpdates>> frame_updates(
    std::shared_ptr<Reader> reader, const platform::net::ws::Message& frame) {
    co_return co_await (*reader)(frame);
}

// The client of the account's order stream: `rows.create` with `settings` (the drop logged first) and the market's
// symbols from `context` when it holds them; the rest of `context` goes with the client to its readers. Fails
// with the rows' text as `Unknown`.
template <const auto& rows>
platform::async::Awaitable<std::expected<OrderStreamOf<rows>, WsError>> open_order_stream(
    const typename std::remove_cvref_t<decltype(rows)>::Market& market, StreamSettings settings, std::string api_key,
    std::string api_secret, std::optional<std::string> client_id, domain::Environment environment,
    domain::SharedCache cache, domain::OrderStreamContext context) {
    const auto limit = std::chrono::nanoseconds(settings.connect_options.connect_timeout);
    settings.reconnect_config.line_prefix = context.line_prefix;
    if (context.on_dropped) {
        settings.reconnect_config.on_disconnected =
            SharedFn<void()>([then = settings.reconnect_config.on_disconnected, told = context.on_dropped] {
                told();
                then();
            });
    }
    if (auto endpoint = rows.address(market, environment)) {
        settings = logging_reconnections(std::move(settings), *endpoint, rows.reconnect_target);
    }
    auto held = std::exchange(context.market_symbols, std::nullopt);
    auto creating = rows.create(market, std::move(settings), std::move(api_key), std::move(api_secret),
                                std::move(client_id), environment, std::move(cache), std::move(held));
    auto opened = co_await std::move(creating);
    if (!opened) co_return std::unexpected(WsError(domain::GeneralError(rows.failed(opened.error(), limit))));
    co_return OrderStreamOf<rows>(std::move(*opened), std::move(context));
}

// Subscribes the market's order topic on the client and starts its listener (at most `order_stream_capacity`
// items waiting). Fails with the rows' text.
template <const auto& rows>
platform::async::Awaitable<std::expected<OrderTopicReceiver, domain::GeneralError>> start_order_update_stream(
    const OrderStreamOf<rows>& client) {
    auto reader =
        std::make_shared<OrderFrameReader<typename std::remove_cvref_t<decltype(rows)>::Client>>(rows, client);
    auto listening = listen_order_topic(
        client.ws_client(), client.client_id(), order_stream_topics(client.market()),
        client.market().order_listener_target,
        [reader](const platform::net::ws::Message& frame) { return frame_updates(reader, frame); },
        order_stream_capacity);
    auto listened = co_await std::move(listening);
    if (!listened) {
        co_return std::unexpected(
            domain::GeneralError(rows.failed(listened.error(), client.ws_client()->retry_config().timeout)));
    }
    // The order records alone still tell each order's fills (what no execution explains is asked over REST): a
    // reconnection whose execution topic is refused goes on without it.
    for (const domain::SubscriptionMessage& topic : order_stream_topics(client.market())) {
        if (topic.topic != client.market().order_topic) client.ws_client()->subscriptions->allow_refusal(topic);
    }
    co_return std::move(*listened);
}

}  // namespace zq_core::client::ws
