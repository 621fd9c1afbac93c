#pragma once

// The copy-trading hub of a Live run: the followers table, the following thread that hands the leader's strategy
// requests to every follower, the drawdown stop, and one forwarding task per follower that carries its trades and
// market updates back to the leader (`on_copy_trade_update`) and its order updates to its own strategy.
//
// Dispatch is per follower: the following thread only queues each mirrored request, and each leader's answer to a
// placement, on every follower's own queue, and never waits for a follower. Each follower's task takes its queue
// in the leader's order, one event at a time, so each follower gets every copy once and in order, and a follower
// whose exchange is slow (or times out) delays only its own copies; the leader is never slowed by one. A copy of the
// leader's `open` or `order` goes out within its request limit from when the request was queued (`copy_limit`), or
// not at all (Follower::copy): one held up past it by the follower's earlier requests would come late.
//
// Locking: the table's lock is held only for in-memory work (find, insert, remove, queue, copy out the entries).
// Each follower has a fair lock of its own around its strategy, taken by its task for each event, by its
// order-update loop and by its runner, so creation and deletion never wait for an exchange call.
//
// Requests sent again: one the exchange refused for a reason that may pass waits among the follower's requests
// waiting (waiting_requests.h), and the follower's runner hands each to it in turn as it falls due, so that the wait
// holds up nothing else of the follower. When the follower leaves the table they are dropped, each said, and the run's
// end waits for none of them; its account is followed again only once it has closed.
//
// The drawdown: after a mirrored `Update`, at most once per `equity_interval` per follower, the hub reads the
// follower's equity and records the fall below the highest equity seen since it joined, as a fraction of that
// peak. Before each mirrored request, a follower's task removes the follower once its latest drawdown has reached
// its `copyStopLoss` (one WARN line, and a `Stopped` update for the leader); the removed follower's own open orders
// on the symbols it traded (its copies, and the exits the exchange made of them) are cancelled and what its copies
// hold there closed (Follower::open_positions), once, by a task of its own. The wind-down ends once the follower's
// order-update loop has handled the end of each order it cancelled or placed, asked of the exchange where its
// order stream does not tell it (wind_down.h); its events reach the leader until it has closed.
//
// A follower that leaves the table is closed (its trader's streams and connections end) by a task the hub keeps,
// once its own task has ended and after its wind-down when its drawdown stopped it; its channels are read until
// then, so what its orders' ends push meets a receiver. `close` waits for those, so that a finished run holds
// nothing of its followers.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kestrelon/runtime/copy_trade_update.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/runtime/strategy_request.h"
#include "kestrelon/server/auth.h"
#include "kestrelon/server/copy_trade_channel.h"
#include "kestrelon/server/follower.h"
#include "kestrelon/server/follower_entry.h"
#include "kestrelon/server/follower_params.h"
#include "kestrelon/server/mirrored_orders.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "platform/async/mutex.h"
#include "platform/async/queue.h"

namespace kestrelon::server {

struct HubSettings {
    std::size_t max_followers = 100;  // creations in progress counted
    std::chrono::steady_clock::duration equity_interval = std::chrono::minutes(1);
    // How long a stopped follower's wind-down waits for its follower's order stream to tell the end of each order
    // it cancelled or placed, before the follower is closed without them.
    std::chrono::steady_clock::duration wind_down_limit = std::chrono::seconds(10);
    // When a follower holding a leader's close back looks whether its books can be read again (held_closes.h).
    HeldCloseTimes held_close_times;
    // How long after the leader's `open` or `order` reached the hub a follower's copy of it may still go out (its
    // request limit, as the leader's own): one its follower cannot send by then is not sent, and said.
    std::chrono::steady_clock::duration copy_limit = runtime::kStrategyResponseTimeout;
    // The account the leader's run trades on (`zq_core::domain::account_of`): no follower is made on it, or every
    // leader order would be placed there twice. None: the run's account is not known.
    std::optional<std::string> leader_account;
};

// What a creation is answered once the server has stopped (503): the hub has closed, or is about to.
inline constexpr std::string_view kServerStopped = "The copy-trading server has stopped";

// Why the hub did not take a follower, and the answer's text. `Duplicate`: the user follows already;
// `AccountFollowed`: another follower trades on the account; `LeaderAccount`: the leader's run trades on it;
// `InProgress`: a creation of the same user, or on the same account, has not ended yet, or a follower that left the
// account has not closed yet.
struct HubRefusal {
    enum class Reason : std::uint8_t { Duplicate, AccountFollowed, LeaderAccount, InProgress, Full, Closed };
    Reason reason = Reason::Duplicate;
    std::string text;
};

// The trading side of a follower, handed over once its creation has built it.
struct NewFollower {
    User user;
    std::shared_ptr<Follower> follower;
    Params params;
    std::string copy_trade_id;
    trader::EventReceiver<records::Trade> trades;
    trader::EventReceiver<trader::MarketUpdate> market_updates;
    trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates;
};

class Hub : public std::enable_shared_from_this<Hub> {
public:
    // `requests` serves only as the source of the following thread's own subscription.
    Hub(platform::async::Executor ex, BroadcastReceiver<runtime::LeaderEvent> requests, HubSettings settings = {});
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // The followers' updates for the leader's `on_copy_trade_update`, with the count of those dropped unread.
    runtime::CopyTradeFeed subscribe_copy_trade_updates() const;

    // Queues every strategy request published from now on on each follower's queue, for its task to mirror: a
    // leader's cancel, once the leader's exchange has accepted it, as the cancel of the follower's own copy of the
    // order (none: nothing to cancel); a leader's cancel that was refused (or whose answer did not read) is logged
    // at WARNING and leaves every copy as the leader's order is. The copies of a leader's order that was refused
    // are cancelled. Ends with an error once the channel closes.
    Awaitable<std::expected<void, std::string>> following_thread();

    // A place in the table for `user`'s creation, kept while it lives; refused when the user (its id, the token's
    // `sub`, whatever its e-mail address) already follows or is being made a follower, the table is full or the
    // hub has closed.
    class Reservation;
    Awaitable<std::expected<Reservation, HubRefusal>> reserve(User user);

    // Claims the exchange account `account` (its API key and environment, never shown) for the reservation's
    // follower; refused when the leader's run or another follower trades on it, one is being made on it, or one that
    // left the table (deleted, or stopped by its drawdown) has not closed yet: it may still act on the account.
    Awaitable<std::expected<void, HubRefusal>> claim_account(Reservation& reservation, std::string account);

    // Registers the follower and starts its forwarding; refused when the user came to follow meanwhile or the hub
    // closed (what was built is dropped).
    Awaitable<std::expected<void, HubRefusal>> add(Reservation reservation, NewFollower follower);

    // What `remove` found of the user's follower.
    enum class Removal : std::uint8_t { Removed, None, BeingCreated };
    // Removes the follower of `user`'s id and ends its forwarding once it has closed. Once its current request is
    // done, what it did before is booked and reaches the leader (what its order stream has not read yet asked of the
    // exchange), the exits the exchange made of its copies that still rest are cancelled (wind_down.h, end_deleted)
    // and the follower is closed (Follower::close); its copies and positions stay as they
    // are, and a leader's close it still held back is said at ERROR (held_closes.h). A creation of the user under way
    // is left to end (BeingCreated): its follower is removed by a deletion after it.
    Awaitable<Removal> remove(User user);

    // The end of the hub's run: every follower leaves the table and is closed, and so is every one that left it
    // before (deleted, or stopped by its drawdown, once wound down); completes once all are closed. From then on
    // no follower joins (one whose creation ends later is closed at once).
    Awaitable<void> close();

    // The number of followers in the table.
    Awaitable<std::size_t> size();

    // Changes the follower limit for the creations that start from now on.
    void limit_followers(std::size_t max_followers) { max_followers_.store(max_followers); }
    // How often a follower's equity is read at most (after a mirrored `Update`).
    void sample_equity_every(std::chrono::steady_clock::duration interval) { equity_interval_.store(interval.count()); }

    // "A follower with id <id> and email <email> already exist"
    static std::string duplicate_text(const User& user);
    // "The exchange account of this secret is followed already"
    static std::string account_followed_text();
    // "The exchange account of this secret is the leader's own"
    static std::string leader_account_text();
    // "The follower that left the exchange account of this secret is still ending its requests: try again later"
    static std::string account_leaving_text();
    // "A follower with id <id> is being created: try again later"
    static std::string being_created_text(const std::string& user_id);

private:
    struct Table;
    // Puts the event on the queue of every follower in the table.
    Awaitable<void> queue_for_followers(const runtime::LeaderEvent& event);
    // A follower's task: acts on the events of its queue in turn until the follower leaves the table.
    static Awaitable<void> follow(std::weak_ptr<Hub> hub, std::shared_ptr<FollowerEntry> entry,
                                  platform::async::QueueReceiver<QueuedEvent> pending);
    // Removes the follower when its latest drawdown has reached its stop loss; true when it left the table.
    Awaitable<bool> stopped_by_drawdown(const std::shared_ptr<FollowerEntry>& entry);
    // Joins the leader's order of an answered `Open` or `Order` with the follower's copy; when the leader's order
    // was refused, the follower's copy is cancelled (a leader's order that may have been placed is no refusal).
    Awaitable<void> leader_answered(const std::shared_ptr<FollowerEntry>& entry,
                                    const runtime::StrategyResponse& answer);
    Awaitable<void> cancel_refused_copy(const std::shared_ptr<FollowerEntry>& entry, MirroredOrders::Copy copy);
    // `queued`: when the request reached the follower's queue (a copy goes out within its request limit from then).
    Awaitable<void> dispatch_one(const std::shared_ptr<FollowerEntry>& entry, runtime::StrategyRequest request,
                                 std::chrono::steady_clock::time_point queued);
    Awaitable<void> sample_drawdown(FollowerEntry& entry);

    platform::async::Executor ex_;
    BroadcastReceiver<runtime::LeaderEvent> requests_;
    CopyTradeChannel copy_trades_;
    const HubSettings settings_;
    std::atomic<std::size_t> max_followers_;
    std::atomic<std::chrono::steady_clock::rep> equity_interval_;
    std::unique_ptr<Table> table_;
};

class Hub::Reservation {
public:
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&&) = delete;
    ~Reservation();

private:
    friend class Hub;
    Reservation(std::shared_ptr<Hub> hub, std::string user_id) : hub_(std::move(hub)), user_id_(std::move(user_id)) {}
    std::shared_ptr<Hub> hub_;
    std::string user_id_;
    std::optional<std::string> account_;  // claimed by `claim_account`
};

// The request as a follower receives it: an `Order` of an inverse follower reversed (side, limit and stop
// exchanged as the inversion rules say); everything else unchanged. A stop the reversal makes triggers when the
// market reaches its trigger from where it stands (`market`: the symbol's last price): Down for a trigger below
// the market, Up above it. Without a market price, the stop made of a limit order takes the side a limit order
// rests on (a buy limit below the market: its copy triggers on a fall), the one made of a stop-limit order the
// opposite of the leader's direction.
runtime::StrategyRequest follower_request(const runtime::StrategyRequest& request, bool inverse,
                                          std::optional<double> market = std::nullopt);

}  // namespace kestrelon::server
