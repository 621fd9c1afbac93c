/*
 * Runs a background task that turns websocket messages into position lists. subscribe_positions
 * takes a message receiver from the stream, spawns the task and hands the caller the receiving end
 * of an unbounded queue. In the task, forward decodes each message with the market's reader and
 * sends on the list, while run races it against the closing of that queue. The task therefore ends
 * when either the connection or the consumer is gone.
 */
#include "ri_vevizidav/binance/ws/private/position_listener.h"

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

using platform::async::Awaitable;
using platform::net::ws::Message;

struct Listener {
    std::shared_ptr<const Stream> stream;  // keeps the connection open while the listener runs
    const PrivateMarket* market;
    std::string client_id;
};

Awaitable<void> forward(const Listener& listener, platform::async::BackpressuredReceiver<Message>& inbound,
                        platform::async::UnboundedSender<PositionList>& sender) {
    const auto target = listener.market->position_listener_target;
    for (;;) {
        auto message = co_await inbound.recv();
        if (!message) {
            KN_LOG_ERROR(target, "[{}]: Failed to receive position response from websocket stream with error {}",
                         listener.client_id, message.error().display());
            co_return;
        }
        // Only binary payloads are checked here; one that is not valid UTF-8 is dropped before the
        // reader sees it, and the loop goes on.
        if (message->kind == platform::net::ws::MessageKind::binary &&
            !platform::text::is_valid_utf8(message->payload)) {
            continue;
        }
        // Only a message without an update is skipped: an update whose list is empty, say because
        // its records did not read, is still forwarded.
        auto update = listener.market->read_update(message->payload);
        if (!update) continue;
        KN_LOG_INFO(target, "[{}]: Received position response: {}", listener.client_id, update->shown);
        // A failed send does not leave the loop; the race in run is what ends the task once the
        // receiver is closed.
        if (!sender.send(std::move(update->positions))) {
            KN_LOG_WARN(target, "[{}]: Failed to forward position response to downstream receivers: channel closed",
                        listener.client_id);
        }
    }
}

// Takes its arguments by value so that they live in this coroutine's frame: forward works on
// references to them for as long as the race lasts.
Awaitable<void> run(Listener listener, platform::async::BackpressuredReceiver<Message> inbound,
                    platform::async::UnboundedSender<PositionList> sender) {
    co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                   forward(listener, inbound, sender));
}

}  // namespace

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionList>, WsError>> subscribe_positions(
    const Client& client) {
    auto inbound = client.stream()->ws_client->message_receiver();
    auto [sender, receiver] = platform::async::unbounded_queue<PositionList>();
    Listener listener{client.stream(), &client.market(), client.client_id()};
    // Built before the spawn below, which moves the listener and its client id away.
    auto name = "position listener " + listener.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run(std::move(listener), std::move(inbound), std::move(sender)), std::move(name));
    co_return std::move(receiver);
}

}  // namespace ri_vevizidav::binance::ws::private_
