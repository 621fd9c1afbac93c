/*
 * Subscribes a client's connection to its market's positions channel and filters what arrives
 * there. `subscribe_positions` gives `listen_topic` a reader that passes a message to `read_push`,
 * which tries the market's full push form first and reads only the head when that fails, to choose
 * how the failure is logged. A push that passes the checks reaches the caller through the returned
 * queue receiver.
 */
#include "ri_vevizidav/gateio/ws/private/topic_listener.h"

#include <optional>
#include <string>

#include "platform/json/debug.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::gateio::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

// Only the channel and the event of a message, to tell the position updates from everything else.
struct MessageHead {
    // An empty optional compares unequal to any text, so a head without a channel or an event
    // never counts as a position update.
    std::optional<std::string> channel;
    std::optional<std::string> event;
};

}  // namespace

}  // namespace ri_vevizidav::gateio::ws::private_

template <>
struct platform::json::Describe<ri_vevizidav::gateio::ws::private_::MessageHead> {
    using H = ri_vevizidav::gateio::ws::private_::MessageHead;
    static constexpr auto description =
        json::record<H>("MessageHead", json::field(&H::channel, "channel"), json::field(&H::event, "event"));
};

namespace ri_vevizidav::gateio::ws::private_ {

namespace {

bool is_position_update(const PrivateMarket& market, std::string_view text) {
    auto head = platform::json::from_str<MessageHead>(text);
    return head && head->channel == market.positions_channel && head->event == "update";
}

// The push, when the message is an update of the market's positions channel with positions; nothing otherwise.
std::optional<PositionPush> read_push(const PrivateMarket& market, const std::string& client_id,
                                      const platform::net::ws::Message& message) {
    auto push = ws_models::read_position_push(market.push_form, message.payload);
    if (!push) {
        // The head tells a lost update from ordinary traffic: channel "futures.positions" with
        // event "update" and a body that does not read goes to `log_unread_push`, while a pong
        // gets the DEBUG line only.
        if (is_position_update(market, message.payload)) {
            zq_core::client::ws::log_unread_push({market.position_listener_target, client_id, "position"},
                                                 push.error().display());
        } else {
            KN_LOG_DEBUG(market.position_listener_target, "Failed to deserialize position changes response: {}",
                         push.error().display());
        }
        return std::nullopt;
    }
    // The channel alone is not enough: the answer to the subscription comes on the same channel
    // with event "subscribe".
    if (push->channel() != market.positions_channel || push->event() != "update") return std::nullopt;
    // This stands before the count check, so a push dropped for holding no positions still has its
    // unreadable records logged.
    zq_core::utils::log_unread_records(market.position_listener_target, client_id, "position", "contract",
                                       push->unread());
    if (push->position_count() == 0) return std::nullopt;
    return std::move(*push);
}

}  // namespace

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionPush>, WsError>> subscribe_positions(
    const Client& client) {
    const auto& market = client.market();
    // The pair is a placeholder: no message reads it.
    SubscriptionMessage entry{
        "positions", zq_core::domain::CurrencyPair("it doesn't", "matter"), {{"contract", "!all"}}};
    // The reader is used after this call returns: it owns a copy of the client id but only refers
    // to the market, which must outlive the listener's task.
    auto read = [&market, id = client.client_id()](const platform::net::ws::Message& message) {
        return read_push(market, id, message);
    };
    return zq_core::client::ws::listen_topic<PositionPush>(
        client.ws_client(),
        {client.client_id(), market.position_listener_target, "position", {std::move(entry)}, std::move(read)},
        channel_capacity);
}

}  // namespace ri_vevizidav::gateio::ws::private_
