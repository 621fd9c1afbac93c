/*
 * Turns a client's raw position pushes into lists of unified positions on a second channel. The
 * entry point subscribes first, then makes the bounded channel and spawns one task that owns the
 * raw receiver and the sender, while the caller keeps the other end. That task races the
 * conversion loop against the consumer going away, so either side ending stops it. What it needs
 * from the client is gathered beforehand, so the task itself never touches the client.
 */
#include "ri_vevizidav/okx/ws/private/unified_position_listener.h"

#include <memory>
#include <string>

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "ri_vevizidav/okx/ws/private/position_listener.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using platform::async::Awaitable;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedPosition;

// What the stream task needs besides its channels.
struct Conversion {
    // Held by value, so log lines can still name the client after it is gone.
    std::string client_id;
    // A bare address: the market has to outlive the task, not merely the client.
    const PrivateMarket* market;
    std::shared_ptr<const models::SymbolInfoMap> symbols;
};

// Converts one push in its own order. A position that fails is logged and skipped, so three
// positions with one unreadable give a list of two.
std::vector<UnifiedPosition> convert(const PositionPush& push, const Conversion& c) {
    std::vector<UnifiedPosition> positions;
    positions.reserve(push.data.size());
    for (const auto& position : push.data) {
        auto unified = ws_models::to_unified_position(position, c.market->exchange, *c.symbols, c.market->rules);
        if (!unified) {
            KN_LOG_ERROR(c.market->unified_position_target, "[{}]: Failed to convert to unified position: {}",
                         c.client_id, unified.error().to_string());
            continue;
        }
        positions.push_back(std::move(*unified));
    }
    return positions;
}

Awaitable<void> convert_all(const Conversion& c, platform::async::QueueReceiver<PositionPush>& raw,
                            platform::async::QueueSender<std::vector<UnifiedPosition>>& sender) {
    const auto target = c.market->unified_position_target;
    for (;;) {
        auto push = co_await raw.recv();
        if (!push) {
            KN_LOG_ERROR(target, "[{}{}", c.client_id, c.market->position_stream_ended);
            co_return;
        }
        auto positions = convert(*push, c);
        // An empty push, or one whose positions all failed, sends nothing, so the consumer never
        // receives an empty list from here.
        if (positions.empty()) continue;
        // A failed send does not end the loop; the race in `run` ends it once the consumer is
        // gone.
        if (auto sent = co_await sender.send(std::move(positions)); !sent) {
            KN_LOG_WARN(target, "[{}]: Failed to forward position response to downstream receivers: {}", c.client_id,
                        sent.error().display());
        }
    }
}

// Takes everything by value, since `convert_all` holds references into this coroutine's frame
// until the race is over.
Awaitable<void> run(Conversion c, platform::async::QueueReceiver<PositionPush> raw,
                    platform::async::QueueSender<std::vector<UnifiedPosition>> sender) {
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  convert_all(c, raw, sender));
    // The consumer is gone: the position listener's sends fail from now on, and it releases its topic.
    if (outcome.index() == 0) raw.close();
}

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    Conversion conversion{client.client_id(), &client.market(), client.unified_symbol_info()};
    auto raw = co_await subscribe_positions(client);
    if (!raw) co_return std::unexpected(GeneralError::wrap(raw.error(), raw.error().to_string()));
    auto [sender, receiver] = platform::async::bounded_queue<std::vector<UnifiedPosition>>(channel_capacity);
    // Built before `conversion` is moved below; argument evaluation order is unspecified, so
    // naming the task inside the call could read an emptied client id.
    auto name = "position stream " + conversion.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run(std::move(conversion), std::move(*raw), std::move(sender)), std::move(name));
    co_return std::move(receiver);
}

}  // namespace ri_vevizidav::okx::ws::private_
