/*
 * Supplies the market-specific part of a position listener and leaves the task, queue and
 * forwarding to the shared listen_topic. The reader passed to it turns one message into an update,
 * or into nothing when the message is to be dropped.
 */
#include "ri_vevizidav/binance/ws/private/topic_listener.h"

#include <memory>
#include <optional>
#include <variant>

#include "platform/text/utf8.h"
#include "zq_core/client/ws/topic_listener.h"
#include "zq_core/utils/unread_records.h"

namespace ri_vevizidav::binance::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionUpdate>, WsError>> subscribe_positions(
    const Client& client) {
    const auto& market = client.market();
    // Holds the market by reference, so the market must outlive the listener; the client id is
    // copied.
    auto read = [&market,
                 id = client.client_id()](const platform::net::ws::Message& message) -> std::optional<PositionUpdate> {
        if (message.kind == platform::net::ws::MessageKind::binary && !platform::text::is_valid_utf8(message.payload)) {
            return std::nullopt;
        }
        auto update = market.read_update(message.payload);
        if (!update) return std::nullopt;
        // Comes before the empty check so that an update with two records, both unreadable, is
        // still logged although its empty list is then dropped.
        zq_core::utils::log_unread_records(market.position_listener_target, id, "position", "s", update->unread);
        const bool empty = std::visit([](const auto& list) { return list.empty(); }, update->positions);
        if (empty) return std::nullopt;
        return update;
    };
    // The connection, owned with the whole stream: the renewal and the expiry watch run while the listener does.
    const auto& stream = client.stream();
    // Shares ownership of the stream but points at its websocket client.
    std::shared_ptr<zq_core::client::ws::WsExchangeClient> ws(stream, stream->ws_client.get());
    return zq_core::client::ws::listen_topic<PositionUpdate>(
        std::move(ws), {client.client_id(), market.position_listener_target, "position", {}, std::move(read)},
        zq_core::client::ws::unbounded_capacity);
}

}  // namespace ri_vevizidav::binance::ws::private_
