/*
 * Gives full snapshots of an account's positions, using the raw position listener only as a signal
 * that something changed. start_position_stream subscribes to the raw lists, then spawns a task
 * that asks the REST side for all positions once per list and sends the result to the caller's
 * queue. Refreshes run one after another, so lists that arrive during a request wait in the raw
 * queue. Closing the caller's queue ends the task, which then closes the raw one as well.
 */
#include "ri_vevizidav/binance/ws/private/unified_position_listener.h"

#include <set>

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "ri_vevizidav/binance/ws/private/position_listener.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

using platform::async::Awaitable;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedPosition;

// What the task needs from the client, taken at the start so that the loop never touches the
// client itself. The symbol table is the one held at that moment and serves each later refresh.
struct Refresher {
    std::shared_ptr<const MarketRest> rest;
    std::shared_ptr<const models::SymbolInfoMap> symbols;
    std::string client_id;
    std::string_view target;
    std::set<std::string> warned;  // unknown symbols already reported
};

Awaitable<void> refresh_all(Refresher& r, platform::async::QueueReceiver<PositionList>& triggers,
                            platform::async::UnboundedSender<std::vector<UnifiedPosition>>& sender) {
    for (;;) {
        // The list's content is never read; its arrival alone causes the refresh, so three queued
        // lists lead to three requests.
        auto trigger = co_await triggers.recv();
        if (!trigger) {
            KN_LOG_ERROR(r.target, "[{}]: Failed to receive unified position response from websocket stream",
                         r.client_id);
            co_return;
        }
        auto refreshed = co_await r.rest->refresh_positions(*r.symbols);
        if (!refreshed) {
            const auto& failure = refreshed.error();
            if (failure.stage == RefreshFailure::Stage::Fetch) {
                KN_LOG_ERROR(r.target, "[{}]: Failed to fetch position information: {}", r.client_id, failure.text);
            } else {
                KN_LOG_ERROR(r.target, "[{}]: Failed to convert to unified position: {}", r.client_id, failure.text);
            }
            // A failed refresh sends nothing and is not retried; the next list triggers the next
            // attempt.
            continue;
        }
        for (const auto& symbol : refreshed->unknown_symbols) {
            // The insert succeeds only the first time: a symbol unknown in two refreshes is warned
            // about once in the task's life.
            if (r.warned.insert(symbol).second) {
                KN_LOG_WARN(r.target, "[{}]: Symbol {} is not in the symbol information, its positions are left out",
                            r.client_id, symbol);
            }
        }
        if (!sender.send(std::move(refreshed->positions))) {
            KN_LOG_WARN(r.target, "[{}]: Failed to forward position response to downstream receivers: channel closed",
                        r.client_id);
        }
    }
}

Awaitable<void> run(Refresher refresher, platform::async::QueueReceiver<PositionList> triggers,
                    platform::async::UnboundedSender<std::vector<UnifiedPosition>> sender) {
    // The index of the outcome follows the argument order: 0 means that the consumer closed its
    // queue, 1 that refresh_all returned because the raw queue had ended.
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  refresh_all(refresher, triggers, sender));
    // The consumer is gone: the raw listener's sends fail from now on, and it ends.
    if (outcome.index() == 0) triggers.close();
}

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    auto triggers = co_await subscribe_positions(client);
    // Without the raw subscription no task is spawned, and the caller gets its error in wrapped
    // form.
    if (!triggers) co_return std::unexpected(GeneralError::wrap(triggers.error(), triggers.error().to_string()));
    auto [sender, receiver] = platform::async::unbounded_queue<std::vector<UnifiedPosition>>();
    Refresher refresher{client.rest_client(),
                        client.unified_symbol_info(),
                        client.client_id(),
                        client.market().unified_position_target,
                        {}};
    // Reads the client id before the refresher is moved into the task.
    auto name = "position stream " + refresher.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run(std::move(refresher), std::move(*triggers), std::move(sender)),
                           std::move(name));
    co_return std::move(receiver);
}

}  // namespace ri_vevizidav::binance::ws::private_
