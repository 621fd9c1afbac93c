#pragma once

// The listeners of a private client's stream, for every exchange: the raw listener delivers what the exchange's
// reader finds in each received message, the unified listener turns each raw item into a list of unified records.
//
//     auto raw = listen_topic<Push>(ws_client, {id, target, "position", {entry}, read_push}, capacity);
//     auto lists = co_await unify<Push, UnifiedPosition>(std::move(raw), {id, target, "position", ended, convert},
//                                                        capacity);
//
// Raw listener: the inbound receiver is taken before the entries are held (WsExchangeClient::hold_topic), so what
// the exchange pushes right after its acknowledgement is not missed; then a task forwards, in arrival order, each
// item `read` returns ("[id]: Received <noun> response: <debug>" at INFO). Dropping (or closing) the receiver ends
// the task, which releases the entries (the last holder unsubscribes): "[id]: Unsubscribing from <noun> topic:
// <entries>" at INFO, a failure at WARN (but for a stream closing meanwhile, whose topics go with its connection:
// "[id]: Not unsubscribed from <noun> topic: its stream has closed" at INFO). When the connection has ended for good
// the task logs it once at ERROR and ends without unsubscribing, closing the channel. The task holds the connection
// meanwhile. A listener may keep its entries when its receiver goes (`releases`) and leave its lines to its `read`
// (`own_lines`). A listener without entries (a stream that pushes its records unasked, as Binance's user-data stream
// does) holds and releases nothing: it only sees what arrives after the call.
//
// Unified listener: starts the raw listener, then a task that sends each list `convert` completes with (nothing:
// skipped; `convert` logs its own failures), one raw item at a time. A balance of a list whose wallet or available
// balance is not a finite number (domain::readable_figures) is left out, "[id]: Balance of coin <coin> skipped: <why>"
// at WARN, and a list none of whose balances is left is not sent. Dropping the receiver ends the task and closes
// the raw receiver (which stops the raw listener); when the raw listener ends, the task logs "[id<stream_ended>" at
// ERROR and ends.
//
// Both channels hold at most `capacity` items; while one is full its task waits (and with it the connection).
// `unbounded_capacity` is never reached: the task never waits.

#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "platform/async/queue.h"
#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/client/ws/exchange_client.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/record_figures.h"

namespace zq_core::client::ws {

inline constexpr std::size_t unbounded_capacity = std::numeric_limits<std::size_t>::max();

template <class Item>
struct TopicListener {
    std::string client_id;
    std::string_view log_target;
    std::string_view noun;  // what the log lines call the item: "position", "wallet"
    // Held while the listener runs; none for a stream without topics.
    std::vector<domain::SubscriptionMessage> entries;
    // The item a received message carries; nothing for a message that is none of the listener's.
    std::function<std::optional<Item>(const platform::net::ws::Message&)> read;
    // The same, awaited, in place of `read` where given: a reading that may ask the exchange first (an order
    // stream's records of an instrument listed since), the next message waiting meanwhile.
    std::function<platform::async::Awaitable<std::optional<Item>>(const platform::net::ws::Message&)> read_awaited;
    // False: the listener writes none of its own lines (its `read` logs what matters).
    bool own_lines = true;
    // False: the entries stay subscribed when the receiver goes, until the connection closes.
    bool releases = true;
};

// What the unified listener awaits for each raw item: its list, or nothing to send none.
template <class T>
using UnifiedConversion = platform::async::Awaitable<std::optional<std::vector<T>>>;

template <class Raw, class T>
struct UnifiedListener {
    std::string client_id;
    std::string_view log_target;
    std::string_view noun;          // what a failed forward names
    std::string_view stream_ended;  // the text after "[<client id>" when the raw listener has ended
    std::function<UnifiedConversion<T>(const Raw&)> convert;
};

template <class Item>
using TopicReceiver = platform::async::QueueReceiver<Item>;

// The balances of a stream's list whose wallet or available balance is not a finite number (domain::readable_figures)
// left out, "[<id>]: Balance of coin <coin> skipped: <why>" at WARN each; false when a list that had balances has none
// left (it is not sent). Every wallet stream's lists pass it: the unified listener's, and a stream that polls.
inline bool set_aside_unreadable(std::string_view log_target, std::string_view client_id,
                                 std::vector<domain::UnifiedBalance>& balances) {
    const bool had_any = !balances.empty();
    std::erase_if(balances, [&](domain::UnifiedBalance& balance) {
        auto readable = domain::readable_figures(balance);
        if (readable) return false;
        KN_LOG_WARN(log_target, "[{}]: Balance of coin {} skipped: {}", client_id, balance.coin,
                    readable.error().message());
        return true;
    });
    return !had_any || !balances.empty();
}

namespace detail {

template <class Item>
platform::async::Awaitable<void> forward_topic(const TopicListener<Item>& listener,
                                               platform::async::BackpressuredReceiver<SharedMessage>& in,
                                               platform::async::QueueSender<Item>& sender) {
    for (;;) {
        auto message = co_await in.recv();
        if (!message) {
            // The connection has ended for good: nothing can arrive any more.
            if (listener.own_lines) {
                KN_LOG_ERROR(listener.log_target,
                             "[{}]: Failed to receive {} response from websocket stream with error {}",
                             listener.client_id, listener.noun, message.error().display());
            }
            co_return;
        }
        std::optional<Item> item;
        if (listener.read_awaited) {
            item = co_await listener.read_awaited(**message);
        } else {
            item = listener.read(**message);
        }
        if (!item) continue;
        if (listener.own_lines) {
            KN_LOG_INFO(listener.log_target, "[{}]: Received {} response: {}", listener.client_id, listener.noun,
                        platform::text::debug_arg(*item));
        }
        if (auto sent = co_await sender.send(std::move(*item)); !sent) {
            // Only a closed channel refuses: its consumer has left (a trader closing), which run_topic sees next.
            KN_LOG_DEBUG(listener.log_target, "[{}]: {} response not forwarded: its receiver has closed ({})",
                         listener.client_id, listener.noun, sent.error().display());
        }
    }
}

template <class Item>
platform::async::Awaitable<void> run_topic(TopicListener<Item> listener, std::shared_ptr<WsExchangeClient> ws,
                                           platform::async::BackpressuredReceiver<SharedMessage> in,
                                           platform::async::QueueSender<Item> sender) {
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  forward_topic(listener, in, sender));
    if (outcome.index() == 1) co_return;  // the connection has ended: nothing to unsubscribe from
    if (listener.entries.empty() || !listener.releases) co_return;
    KN_LOG_INFO(listener.log_target, "[{}]: Unsubscribing from {} topic: {}", listener.client_id, listener.noun,
                platform::text::debug_arg(listener.entries));
    auto entries = listener.entries;
    if (auto released = co_await ws->release_topic(std::move(entries)); !released) {
        const auto kind = released.error().kind();
        if (kind == WsExchangeClientError::Kind::QueueSend || kind == WsExchangeClientError::Kind::EndOfStream) {
            // The stream is closing with its owner: its topics go with the connection, nothing failed.
            KN_LOG_INFO(listener.log_target, "[{}]: Not unsubscribed from {} topic: its stream has closed",
                        listener.client_id, listener.noun);
        } else {
            KN_LOG_WARN(listener.log_target, "[{}]: Failed to unsubscribe from {} topic: {}", listener.client_id,
                        listener.noun, released.error().display());
        }
    }
}

template <class Raw, class T>
platform::async::Awaitable<void> convert_all(const UnifiedListener<Raw, T>& listener,
                                             platform::async::QueueReceiver<Raw>& raw,
                                             platform::async::QueueSender<std::vector<T>>& sender) {
    for (;;) {
        auto item = co_await raw.recv();
        if (!item) {
            KN_LOG_ERROR(listener.log_target, "[{}{}", listener.client_id, listener.stream_ended);
            co_return;
        }
        auto list = co_await listener.convert(*item);
        if (!list) continue;
        if constexpr (std::is_same_v<T, domain::UnifiedBalance>) {
            if (!set_aside_unreadable(listener.log_target, listener.client_id, *list)) continue;
        }
        if (auto sent = co_await sender.send(std::move(*list)); !sent) {
            // As in forward_topic: the consumer has left, which run_unified sees next.
            KN_LOG_DEBUG(listener.log_target, "[{}]: {} response not forwarded: its receiver has closed ({})",
                         listener.client_id, listener.noun, sent.error().display());
        }
    }
}

template <class Raw, class T>
platform::async::Awaitable<void> run_unified(UnifiedListener<Raw, T> listener, platform::async::QueueReceiver<Raw> raw,
                                             platform::async::QueueSender<std::vector<T>> sender) {
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  convert_all(listener, raw, sender));
    // The consumer is gone: the raw listener's sends fail from now on, and it releases its topic.
    if (outcome.index() == 0) raw.close();
}

}  // namespace detail

template <class Item>
platform::async::Awaitable<std::expected<TopicReceiver<Item>, WsError>> listen_topic(
    std::shared_ptr<WsExchangeClient> ws, TopicListener<Item> listener, std::size_t capacity) {
    // Before the subscription: a push that follows its confirmation at once is not missed.
    auto inbound = ws->message_receiver();
    if (!listener.entries.empty()) {
        auto entries = listener.entries;
        if (auto held = co_await ws->hold_topic(std::move(entries)); !held) {
            co_return std::unexpected(WsError(std::move(held.error())));
        }
    }
    auto [sender, receiver] = platform::async::bounded_queue<Item>(capacity);
    auto name = std::string(listener.noun) + " listener " + listener.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(
        executor, detail::run_topic<Item>(std::move(listener), std::move(ws), std::move(inbound), std::move(sender)),
        std::move(name));
    co_return std::move(receiver);
}

template <class Raw, class T>
platform::async::Awaitable<std::expected<TopicReceiver<std::vector<T>>, domain::GeneralError>> unify(
    platform::async::Awaitable<std::expected<TopicReceiver<Raw>, WsError>> raw_listener,
    UnifiedListener<Raw, T> listener, std::size_t capacity) {
    auto raw = co_await std::move(raw_listener);
    if (!raw) co_return std::unexpected(domain::GeneralError::wrap(raw.error(), raw.error().to_string()));
    auto [sender, receiver] = platform::async::bounded_queue<std::vector<T>>(capacity);
    auto name = std::string(listener.noun) + " stream " + listener.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor,
                           detail::run_unified<Raw, T>(std::move(listener), std::move(*raw), std::move(sender)),
                           std::move(name));
    co_return std::move(receiver);
}

}  // namespace zq_core::client::ws
