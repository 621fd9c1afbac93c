#pragma once

// A follower for hub tests: records what it is asked, answers at once unless held (an order placed, or one that may
// have been placed, under the id "copy-<n>" for its n-th request), with a scripted drawdown, equity, last price,
// open orders and positions; its three event channels are fed by the test, and its order updates, as its exchange's
// stream would, with the end of each order it cancels (Cancelled) and each position it closes (Filled, under the
// exchange id "close-<n>" and the client order id "closing-<n>" for its n-th close, filled with the position), unless
// the test withholds those ends (which asking for the order may then tell). A filled order's update it handles is
// booked as a trade on its trades channel, as a trader books it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/server/follower.h"
#include "platform/async/broadcast.h"
#include "platform/async/stop.h"

namespace test_hub {

using namespace kestrelon;
using platform::async::Awaitable;

// Waits on the test thread for `done()` to hold, at most `limit`; true when it did.
class Events {
public:
    void changed() {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }
    template <class Predicate>
    bool wait(Predicate done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, done);
    }
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

class FakeFollower final : public server::Follower {
public:
    explicit FakeFollower(Events& events, std::size_t channel_capacity = 64);

    Awaitable<runtime::StrategyResponse> dispatch(runtime::StrategyRequest request) override;
    std::optional<double> last_price(const zq_core::domain::CurrencyPair&) override { return market_price; }
    Awaitable<server::FollowerResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;
    Awaitable<server::FollowerResult<double>> equity() override;
    void record_drawdown(double fraction) override { drawdown_.store(fraction); }
    double drawdown() const override { return drawdown_.load(); }
    Awaitable<server::FollowerResult<trader::EventReceiver<records::Trade>>> subscribe_trades() override;
    Awaitable<server::FollowerResult<trader::EventReceiver<trader::MarketUpdate>>> subscribe_market_updates() override;
    Awaitable<server::FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>>
    subscribe_order_updates() override;
    Awaitable<server::FollowerResult<std::vector<server::OpenOrder>>> open_orders(
        std::vector<zq_core::domain::CurrencyPair> symbols) override;
    Awaitable<server::FollowerResult<std::vector<server::OpenPosition>>> open_positions(
        std::vector<zq_core::domain::CurrencyPair> symbols) override;
    Awaitable<server::FollowerResult<server::CancelOutcome>> cancel_order(server::OpenOrder order) override;
    // A mirrored cancel (dispatch); one refused reads back as an order the exchange does not know, as a copy whose
    // placement has not landed does.
    Awaitable<void> cancel_copy(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                server::CopyCancelEnded ended) override;
    Awaitable<server::FollowerResult<server::ClosingOrder>> close_position(server::OpenPosition position) override;
    // The end withheld of the order asked, sent once asked when `ends_told_when_asked`; else the order is not listed.
    Awaitable<server::FollowerResult<trader::FollowedOrder>> follow_order(
        zq_core::domain::OrderId order, zq_core::domain::CurrencyPair symbol) override;
    // Behind while `behind` is set (never down); its catch-up refused `catch_ups_refused` times, then read.
    bool stream_behind() const override { return behind.load(); }
    Awaitable<server::FollowerResult<void>> catch_up(zq_core::domain::CurrencyPair symbol, bool ask_again) override;
    Awaitable<void> close() override;

    // Script (before use, or under `events.mutex()` for the guarded ones).
    void set_drawdown(double value) { drawdown_.store(value); }
    // Dispatches wait until released.
    void hold_dispatches();
    void release_dispatches();
    std::vector<std::optional<double>> equities;  // answered in turn; none: an error
    std::optional<double> market_price;
    std::vector<server::OpenOrder> orders;
    std::vector<server::OpenPosition> positions;
    std::optional<std::string> failing_subscription;  // "trades", "market", "orders"
    bool placements_unanswered = false;               // Open and Order fail MaybeSent: "copy-<n>" may have been placed
    bool withholds_ends = false;                      // the ends of cancels and closes wait for `tell_ends`
    // Sends the ends withheld so far.
    void tell_ends();
    bool cancels_refused = false;  // Cancel fails as Bybit's 110001 does
    // A copy's cancel waits this long among the follower's requests waiting before it is sent (none: sent at once).
    std::optional<std::chrono::milliseconds> copy_cancels_wait;
    bool closes_unanswered = false;     // a close's placement may have been sent: it has no exchange id
    bool ends_told_when_asked = false;  // follow_order sends the end withheld of the order asked
    std::vector<std::string> followed;  // the ids follow_order was asked
    std::atomic<bool> behind{false};
    int catch_ups_refused = 0;
    std::vector<std::chrono::steady_clock::time_point> catch_ups;  // when catch_up was asked

    // Feeding its channels.
    trader::EventChannel<records::Trade> trades;
    trader::EventChannel<trader::MarketUpdate> market_updates;
    trader::EventChannel<zq_core::domain::UnifiedOrderUpdate> order_updates;

    // Recorded (read under `events.mutex()`).
    std::vector<runtime::StrategyRequest> requests;
    std::size_t dispatches_started = 0;
    std::size_t order_updates_handled = 0;
    std::size_t equity_reads = 0;
    std::size_t cancels = 0;
    std::size_t closes = 0;
    std::size_t ended = 0;  // calls of close()

private:
    // The copy's cancel, sent (through `dispatch`), `ended` told what it came to.
    Awaitable<void> send_cancel(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                server::CopyCancelEnded ended);
    Events& events_;
    std::atomic<double> drawdown_{0.0};
    std::unique_ptr<std::pair<platform::async::StopSource, platform::async::StopToken>> held_;
    // The end of an order on its order stream, sent now or withheld.
    void ended_order(std::string id, zq_core::domain::OrderStatus status, double filled = 0,
                     zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy, std::string client_id = {});
    std::vector<zq_core::domain::UnifiedOrderUpdate> withheld_;  // under `events.mutex()`
};

}  // namespace test_hub
