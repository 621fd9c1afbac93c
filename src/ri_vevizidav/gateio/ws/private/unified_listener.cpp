/*
 * Produces two queues of unified lists, one fed by position pushes and one by REST polling. For
 * positions, `unify` gets the raw listener and a conversion that first settles the multiplier
 * table and then runs `convert`, whose `ToldOrder` remembers across pushes what was already told.
 * For balances, a spawned task asks on a fixed schedule and races that loop against the closing of
 * its queue.
 */
#include "ri_vevizidav/gateio/ws/private/unified_listener.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "ri_vevizidav/gateio/ws/private/topic_listener.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/told_order.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::gateio::ws::private_ {

namespace {

using platform::async::Clock;
using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

// Whether the position type has a mode is decided at compile time. With one, contract "BTC_USDT"
// and mode "dual_long" give "BTC_USDT/dual_long", so the modes of one contract are ordered
// independently; without one, the contract is the whole key.
template <class Position>
std::string position_key(const Position& position) {
    if constexpr (requires { position.mode; }) {
        return position.contract + "/" + position.mode;
    } else {
        return position.contract;
    }
}

// A position that does not convert is logged and left out, and so is one Gate.io sends after a newer one of the same
// position (contract and mode; its own "time_ms" earlier), or that one again; a push none of whose positions is left
// gives nothing.
std::optional<std::vector<UnifiedPosition>> convert(const PositionPush& push, const std::string& client_id,
                                                    const PrivateMarket& market, zq_core::domain::Exchange exchange,
                                                    const ws_models::ContractMultipliers& multipliers,
                                                    zq_core::client::ws::ToldOrder<UnifiedPosition>& told) {
    // The generic lambda serves each response type the push can hold. Its return type is spelled
    // out because the returns below would otherwise deduce different types.
    return std::visit(
        [&](const auto& response) -> std::optional<std::vector<UnifiedPosition>> {
            if (!response.data) {
                KN_LOG_WARN(market.unified_position_target, "[{}]: Failed to get positions", client_id);
                return std::nullopt;
            }
            return zq_core::client::ws::convert_records<UnifiedPosition>(
                {market.unified_position_target, client_id, "position", platform::log::Level::Warn}, *response.data,
                [&](const auto& position) {
                    return ws_models::to_unified_position(position, market.position_rules, exchange, multipliers);
                },
                [&](const auto& position, const UnifiedPosition& unified) {
                    // The second part of the order is a constant 0, so `time_ms` alone ranks the
                    // positions of a key: once 2000 is told, 1000 is old news.
                    return told.news({market.unified_position_target, client_id, "position"},
                                     {position_key(position), {position.time_ms, 0}}, unified);
                });
        },
        push.response);
}

// The contracts a push's positions name.
std::vector<std::string> contracts_of(const PositionPush& push) {
    // Names are copied in push order and may repeat. A push without data names none, so it causes
    // no request for multipliers.
    return std::visit(
        [](const auto& response) {
            std::vector<std::string> names;
            if (response.data) {
                for (const auto& position : *response.data) names.push_back(position.contract);
            }
            return names;
        },
        push.response);
}

// The multipliers to convert a push with: asked again first when a position names a contract they lack (the
// market's positions being multiplied).
platform::async::Awaitable<std::shared_ptr<const ws_models::ContractMultipliers>> multipliers_for(
    const PositionPush& push, const PrivateMarket& market, Client::Multipliers& multipliers) {
    auto table = multipliers.table();
    // Markets whose positions are not multiplied take the table as it is and never wait for a
    // request here.
    if (!market.position_rules.multiplied) co_return table;
    for (const std::string& contract : contracts_of(push)) {
        // Each name is checked against the newest table: if A and B are lacking and the table
        // fetched for A holds both, B asks nothing. A name still lacking afterwards does not stop
        // the push; its conversion decides.
        if (!table->contains(contract)) table = co_await multipliers.holding(contract);
    }
    co_return table;
}

// What the polling task keeps for itself. `log_target` is only a view, so its text must outlive
// the task, and `period` must be above zero because `next_point` divides by it.
struct WalletPoll {
    std::string client_id;
    std::string_view log_target;
    std::shared_ptr<const MarketRest> rest;
    Clock::duration period;
};

// The first point of the schedule (start + n × period) after now.
Clock::time_point next_point(Clock::time_point start, Clock::duration period) {
    const auto now = Clock::now();
    if (now < start) return start;
    // The division drops the fraction: with start 0 and period 1000 ms, now = 2300 gives (2 + 1) ×
    // 1000 = 3000. Exactly on a point, now = 2000 also gives 3000, so a point is not used twice.
    return start + ((now - start) / period + 1) * period;
}

platform::async::Awaitable<void> poll_balances(const WalletPoll& poll,
                                               platform::async::QueueSender<std::vector<UnifiedBalance>>& sender) {
    const auto start = Clock::now();
    // The first due time is `start` itself, so the first request goes out at once. Later ones are
    // counted from `start` and not from the end of the last request, so delays do not shift the
    // schedule. Each `continue` below passes through `next_point` too, so a failure waits for the
    // next point and is not retried immediately.
    for (auto due = start;; due = next_point(start, poll.period)) {
        co_await platform::async::sleep_until(due);
        auto balances = co_await poll.rest->account_balance();
        if (!balances) {
            KN_LOG_ERROR(poll.log_target, "[{}]: Failed to receive unified wallet response from restful loop due to {}",
                         poll.client_id, balances.error().detailed());
            continue;
        }
        // A coin whose balance is not a finite number is said and left out, as on every wallet stream.
        if (!zq_core::client::ws::set_aside_unreadable(poll.log_target, poll.client_id, *balances)) continue;
        if (auto sent = co_await sender.send(std::move(*balances)); !sent) {
            KN_LOG_WARN(poll.log_target, "[{}]: Failed to forward walelt response to downstream receivers: {}",
                        poll.client_id, sent.error().display());
            co_return;  // the consumer is gone
        }
    }
}

// Both parameters are taken by value so that this coroutine owns them while the loop uses them by
// reference. Racing against `sender.closed()` lets a dropped receiver end the task during a sleep
// or a request, without waiting for a send to fail.
platform::async::Awaitable<void> run_wallet(WalletPoll poll,
                                            platform::async::QueueSender<std::vector<UnifiedBalance>> sender) {
    co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(), poll_balances(poll, sender));
}

}  // namespace

// This is not a coroutine, but `subscribe_positions` is a lazy one that reads the client only when
// awaited, so the client must live until the returned awaitable has finished.
UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    // The history sits behind a shared pointer because a lambda's captures are const in its body,
    // and because copies of the conversion must share one history. It is made per call, so two
    // streams of one client do not suppress each other's positions.
    auto conversion = [id = client.client_id(), &market, exchange = client.exchange(),
                       multipliers = client.contract_multipliers(),
                       told = std::make_shared<zq_core::client::ws::ToldOrder<UnifiedPosition>>()](
                          const PositionPush& push) -> UnifiedConversion<UnifiedPosition> {
        // The local shared pointer keeps the table alive while `convert` reads it by reference.
        const auto table = co_await multipliers_for(push, market, *multipliers);
        co_return convert(push, id, market, exchange, *table, *told);
    };
    return zq_core::client::ws::unify<PositionPush, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_position_target, "position", market.position_stream_ended,
         std::move(conversion)},
        channel_capacity);
}

UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client) {
    return start_wallet_stream(client, wallet_period);
}

// The client is read during this call and its values are handed on by value, so the awaitable
// itself keeps no reference to the client.
UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client, std::chrono::milliseconds period) {
    return poll_balances(client.client_id(), client.market().wallet_listener_target, client.rest_client(), period);
}

UnifiedStream<UnifiedBalance> poll_balances(std::string client_id, std::string_view log_target,
                                            std::shared_ptr<const MarketRest> rest, std::chrono::milliseconds period) {
    auto [sender, receiver] = platform::async::bounded_queue<std::vector<UnifiedBalance>>(channel_capacity);
    // A period of zero or less becomes 1 ms, which keeps the division in `next_point` valid.
    WalletPoll poll{std::move(client_id), log_target, std::move(rest),
                    std::max<Clock::duration>(period, std::chrono::milliseconds(1))};
    // The name is built before `poll`, and the client id in it, is moved into the task.
    auto name = "wallet stream " + poll.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run_wallet(std::move(poll), std::move(sender)), std::move(name));
    // A structured binding is not moved implicitly on return, hence the explicit move.
    co_return std::move(receiver);
}

}  // namespace ri_vevizidav::gateio::ws::private_
