/*
 * Plays a follower whose exchange is a script: each call records itself under the mutex of
 * `Events`, wakes the waiting test and answers from fields the test has set. Ends of orders travel
 * apart from the answers, over the order update channel, either at once or from a withheld list
 * that is told later. The mutex is always released before `changed()`, which locks it again, and
 * before a coroutine suspends, since it may resume on another thread. Holds and scripted answers
 * must be set before the calls they are to affect.
 */
#include "kestrelon/server/fake_follower.h"

#include <algorithm>

namespace test_hub {

// All three channels get the same capacity. `events` is kept by reference and must outlive the
// follower.
FakeFollower::FakeFollower(Events& events, std::size_t channel_capacity)
    : trades(channel_capacity), market_updates(channel_capacity), order_updates(channel_capacity), events_(events) {}

// Has to come before the dispatches it should hold: `dispatch` reads `held_` without a lock, and
// finds a null pointer if nothing was held.
void FakeFollower::hold_dispatches() {
    held_ = std::make_unique<std::pair<platform::async::StopSource, platform::async::StopToken>>(
        platform::async::stop_signal());
}

// Requires an earlier `hold_dispatches()`; without it `held_` is null.
void FakeFollower::release_dispatches() { held_->first.fire(); }

// Counts the request as started, waits if held, then numbers, answers and records it. A held
// request is thus visible in `dispatches_started` but not yet in `requests`.
Awaitable<runtime::StrategyResponse> FakeFollower::dispatch(runtime::StrategyRequest request) {
    // Read first, because the request is moved into `requests` before the answer is returned.
    const auto id = runtime::id_of(request);
    {
        std::lock_guard lock(events_.mutex());
        ++dispatches_started;
    }
    events_.changed();
    if (held_) co_await held_->second.wait();
    // An order placed, or cancelled, under an id of the follower's own: "copy-<n>" for its n-th request.
    zq_core::domain::OrderResponse placed;
    // Stays the answer for a request that is neither an Open, an Order nor a Cancel.
    runtime::StrategyResponse answer = runtime::response::Update{id, {}};
    {
        std::lock_guard lock(events_.mutex());
        // Every recorded request counts, whatever its kind: after an Open and a Cancel the next
        // one is "copy-3". Numbering and recording happen under one lock, so two dispatches at
        // once cannot get the same number.
        placed.client_order_id = zq_core::domain::ClientOrderId("copy-" + std::to_string(requests.size() + 1));
        runtime::ResponseResult<zq_core::domain::OrderResponse> placing = placed;
        std::optional<std::string> maybe_sent;
        // The error alone would not tell which order may exist, so its id also goes into
        // `maybe_sent`.
        if (placements_unanswered) {
            placing = std::unexpected("Order with client order id \"" + placed.client_order_id.value +
                                      "\": POST request, request_id: 7, may have been sent: timed out");
            maybe_sent = placed.client_order_id.value;
        }
        if (std::holds_alternative<runtime::request::Open>(request))
            answer = runtime::response::Open{id, placing, maybe_sent};
        if (std::holds_alternative<runtime::request::Order>(request))
            answer = runtime::response::Order{id, placing, maybe_sent};
        // A cancel answers with the id of the order it cancels, not with a new "copy-<n>", though
        // it still uses up a number.
        if (const auto* cancel = std::get_if<runtime::request::Cancel>(&request)) {
            placed.client_order_id = zq_core::domain::ClientOrderId(cancel->order_id);
            answer = runtime::response::Cancel{id, placed};
            if (cancels_refused) {
                answer = runtime::response::Cancel{
                    id,
                    std::unexpected(std::string("ErrCode: 110001, ErrMsg: order not exists or too late to cancel"))};
            }
        }
        // Last, since `cancel` points into the request and is read until here.
        requests.push_back(std::move(request));
    }
    events_.changed();
    co_return answer;
}

// The trade is sent before the update is counted, so a test that has waited for the count finds
// the trade sent already. An update marked Filled with size 0 books nothing.
Awaitable<server::FollowerResult<void>> FakeFollower::handle_order_update(zq_core::domain::UnifiedOrderUpdate update) {
    // Booked as a trader books it: a filled order's trade.
    if (update.status == zq_core::domain::OrderStatus::Filled && update.filled_size > 0) {
        (void)trades.send(records::Trade{update.filled_size, update.side});
    }
    {
        std::lock_guard lock(events_.mutex());
        ++order_updates_handled;
    }
    events_.changed();
    co_return server::FollowerResult<void>{};
}

// With a wait set it only queues the cancel and returns, so `ended` has not been called yet by
// then. Later either `again` sends it or `dropped` reports the follower's departure as an error.
// `again` holds `this`, so it may run only while the follower lives.
Awaitable<void> FakeFollower::cancel_copy(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                          server::CopyCancelEnded ended) {
    if (copy_cancels_wait) {
        server::WaitingRequest request;
        request.key = "order " + client_order_id;
        request.due = std::chrono::steady_clock::now() + *copy_cancels_wait;
        request.again = [this, client_order_id, symbol, ended] { return send_cancel(client_order_id, symbol, ended); };
        request.dropped = [ended](server::Departure departure) {
            ended(std::unexpected(std::string(server::departure_text(departure))));
        };
        waiting().wait(std::move(request));
        co_return;
    }
    auto sending = send_cancel(std::move(client_order_id), std::move(symbol), std::move(ended));
    co_await std::move(sending);
}

// Passes the outcome on to `ended`, with any error turned into Unknown: a cancel refused with
// 110001 is told as an order the exchange does not know.
Awaitable<void> FakeFollower::send_cancel(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                          server::CopyCancelEnded ended) {
    server::CopyCancelEnded told = [ended](server::FollowerResult<server::CancelOutcome> cancelled) {
        ended(cancelled ? *cancelled : server::CancelOutcome::Unknown);
    };
    // The qualified name matters: an unqualified call would reach the override above, which queues
    // the cancel again or calls back here without end.
    auto cancelling = Follower::cancel_copy(std::move(client_order_id), std::move(symbol), std::move(told));
    co_await std::move(cancelling);
}

// The counter serves as the index: with equities {100, 90} the first two reads give 100 and 90,
// and the third and later ones fail, still being counted.
Awaitable<server::FollowerResult<double>> FakeFollower::equity() {
    std::optional<double> value;
    {
        std::lock_guard lock(events_.mutex());
        if (equity_reads < equities.size()) value = equities[equity_reads];
        ++equity_reads;
    }
    events_.changed();
    if (!value) co_return std::unexpected(std::string("no equity"));
    co_return *value;
}

// An unset `failing_subscription` compares unequal to any text, so by default all three
// subscriptions succeed.
Awaitable<server::FollowerResult<trader::EventReceiver<records::Trade>>> FakeFollower::subscribe_trades() {
    if (failing_subscription == "trades") co_return std::unexpected(std::string("trades refused"));
    co_return trades.subscribe();
}

Awaitable<server::FollowerResult<trader::EventReceiver<trader::MarketUpdate>>>
FakeFollower::subscribe_market_updates() {
    if (failing_subscription == "market") co_return std::unexpected(std::string("market refused"));
    co_return market_updates.subscribe();
}

Awaitable<server::FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>>
FakeFollower::subscribe_order_updates() {
    if (failing_subscription == "orders") co_return std::unexpected(std::string("orders refused"));
    co_return order_updates.subscribe();
}

// The scripted list whatever symbols are asked. Cancelling an order does not take it out, so a
// test that wants it gone must change the list itself.
Awaitable<server::FollowerResult<std::vector<server::OpenOrder>>> FakeFollower::open_orders(
    std::vector<zq_core::domain::CurrencyPair>) {
    co_return orders;
}

Awaitable<server::FollowerResult<std::vector<server::OpenPosition>>> FakeFollower::open_positions(
    std::vector<zq_core::domain::CurrencyPair>) {
    co_return positions;
}

// Takes the mutex itself, so callers must have released it. The update is either kept for later or
// sent after the lock is gone, never both.
void FakeFollower::ended_order(std::string id, zq_core::domain::OrderStatus status, double filled,
                               zq_core::domain::OrderSide side, std::string client_id) {
    zq_core::domain::UnifiedOrderUpdate update;
    update.exchange_order_id = std::move(id);
    update.client_order_id = std::move(client_id);
    update.status = status;
    update.filled_size = filled;
    update.side = side;
    {
        std::lock_guard lock(events_.mutex());
        if (withholds_ends) {
            withheld_.push_back(std::move(update));
            return;
        }
    }
    (void)order_updates.send(std::move(update));
}

// Takes the whole list under the lock and sends it outside, in the order the ends came.
// `withholds_ends` stays as it is, so ends that come later wait for another call.
void FakeFollower::tell_ends() {
    std::vector<zq_core::domain::UnifiedOrderUpdate> ends;
    {
        std::lock_guard lock(events_.mutex());
        ends.swap(withheld_);
    }
    for (auto& update : ends) (void)order_updates.send(std::move(update));
}

// The answer is Cancelled even if the end is withheld, which lets a test separate the two. The end
// carries a filled size of 0, so handling it books no trade.
Awaitable<server::FollowerResult<server::CancelOutcome>> FakeFollower::cancel_order(server::OpenOrder order) {
    {
        std::lock_guard lock(events_.mutex());
        ++cancels;
    }
    ended_order(order.order_id, zq_core::domain::OrderStatus::Cancelled);
    events_.changed();
    co_return server::CancelOutcome::Cancelled;
}

// The first close is "close-1" on the exchange and "closing-1" as client id. Its fill has the
// position's full quantity on the opposite side: a Buy position of 2 ends with a Sell of 2.
Awaitable<server::FollowerResult<server::ClosingOrder>> FakeFollower::close_position(server::OpenPosition position) {
    server::ClosingOrder closing;
    std::string n;
    {
        std::lock_guard lock(events_.mutex());
        n = std::to_string(++closes);
        closing.client_order_id = "closing-" + n;
        // Only the answer lacks the exchange id here; the end sent below still carries both, so
        // the order can be recognised by its client id.
        if (closes_unanswered) {
            closing.unanswered = "POST request, request_id: 9, may have been sent: timed out";
        } else {
            closing.exchange_order_id = "close-" + n;
        }
    }
    // The stream tells it by both ids once it has landed.
    ended_order("close-" + n, zq_core::domain::OrderStatus::Filled, position.quantity,
                zq_core::domain::opposite(position.side), closing.client_order_id);
    events_.changed();
    co_return closing;
}

// Tells a withheld end once: it is removed from the list, so asking for the same order again gives
// Unknown. The id asked may be the exchange's or the client's.
Awaitable<server::FollowerResult<trader::FollowedOrder>> FakeFollower::follow_order(zq_core::domain::OrderId order,
                                                                                    zq_core::domain::CurrencyPair) {
    std::optional<zq_core::domain::UnifiedOrderUpdate> end;
    {
        std::lock_guard lock(events_.mutex());
        followed.push_back(order.to_string());
        if (ends_told_when_asked) {
            const auto found = std::ranges::find_if(withheld_, [&](const auto& update) {
                return update.exchange_order_id == order.to_string() || update.client_order_id == order.to_string();
            });
            if (found != withheld_.end()) {
                end = *found;
                withheld_.erase(found);
            }
        }
    }
    events_.changed();
    if (!end) co_return trader::FollowedOrder::Unknown;
    (void)order_updates.send(std::move(*end));
    co_return trader::FollowedOrder::Ended;
}

// With `catch_ups_refused` at 2 the first two calls fail and the third succeeds. Each call records
// its time, refused or not, so a test can measure the pauses between attempts.
Awaitable<server::FollowerResult<void>> FakeFollower::catch_up(zq_core::domain::CurrencyPair, bool) {
    bool refused = false;
    {
        std::lock_guard lock(events_.mutex());
        catch_ups.push_back(std::chrono::steady_clock::now());
        refused = catch_ups_refused > 0;
        if (refused) --catch_ups_refused;
    }
    events_.changed();
    if (refused) co_return std::unexpected(std::string("Too many visits!"));
    co_return server::FollowerResult<void>{};
}

// Counts the call and nothing more: the channels stay open and scripted state is kept, so a test
// can still inspect the follower.
Awaitable<void> FakeFollower::close() {
    {
        std::lock_guard lock(events_.mutex());
        ++ended;
    }
    events_.changed();
    co_return;
}

}  // namespace test_hub
