#include "kestrelon/server/hub.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kestrelon/server/copy_cancel.h"
#include "kestrelon/server/follower_entry.h"
#include "kestrelon/server/forwarding.h"
#include "kestrelon/server/guarded.h"
#include "kestrelon/server/held_closes.h"
#include "kestrelon/server/log_targets.h"
#include "kestrelon/server/order_handling.h"
#include "kestrelon/server/wind_down.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/utils/time.h"

namespace kestrelon::server {

namespace {

// What a follower that would join a closed hub is refused with.
constexpr std::string_view kHubClosed = kServerStopped;

using runtime::StrategyRequest;
using zq_core::domain::Direction;
using zq_core::domain::OrderSide;

// The requests followers receive; queries and backtest requests stay with the leader.
bool mirrored(const StrategyRequest& request) {
    return std::holds_alternative<runtime::request::Update>(request) ||
           std::holds_alternative<runtime::request::Open>(request) ||
           std::holds_alternative<runtime::request::Order>(request) ||
           std::holds_alternative<runtime::request::Cancel>(request) ||
           std::holds_alternative<runtime::request::Close>(request);
}

std::optional<zq_core::domain::CurrencyPair> symbol_of(const StrategyRequest& request) {
    return std::visit(
        [](const auto& r) -> std::optional<zq_core::domain::CurrencyPair> {
            using R = std::remove_cvref_t<decltype(r)>;
            if constexpr (std::is_same_v<R, runtime::request::Order>) {
                return r.params.symbol;
            } else if constexpr (requires { r.symbol; }) {
                return r.symbol;
            } else {
                return std::nullopt;
            }
        },
        request);
}

// The side of the position a copy placed for `request` opens; none for a request that places no opening order.
std::optional<OrderSide> opening_side(const StrategyRequest& request) {
    if (const auto* open = std::get_if<runtime::request::Open>(&request)) return open->side;
    if (const auto* order = std::get_if<runtime::request::Order>(&request); order && !order->params.reduce) {
        return order->params.side;
    }
    return std::nullopt;
}

Direction opposite(Direction direction) { return direction == Direction::Up ? Direction::Down : Direction::Up; }

// Where a stop at `trigger` triggers from the market's price, `otherwise` when the market is unknown or there.
Direction towards(double trigger, std::optional<double> market, Direction otherwise) {
    if (!market || !(*market > 0) || trigger == *market) return otherwise;
    return trigger < *market ? Direction::Down : Direction::Up;
}

bool is_placement(const runtime::StrategyResponse& answer) {
    return std::holds_alternative<runtime::response::Open>(answer) ||
           std::holds_alternative<runtime::response::Order>(answer);
}

// The order an `Open` or `Order` answer placed, or may have placed (MaybeSent).
struct PlacedOrder {
    std::string client_order_id;
    bool maybe = false;  // the placement's answer did not read
};

// None when the placement was refused, and for the other kinds of answer.
std::optional<PlacedOrder> placed_order_of(const runtime::StrategyResponse& answer) {
    return std::visit(
        [](const auto& r) -> std::optional<PlacedOrder> {
            if constexpr (requires { r.maybe_sent; }) {
                if (r.response) return PlacedOrder{r.response->client_order_id.to_string()};
                if (r.maybe_sent) return PlacedOrder{*r.maybe_sent, true};
            }
            return std::nullopt;
        },
        answer);
}

// Runs `operation` on the follower under its lock, unless it left the table while it waited; a failure is logged.
// The follower's order updates that come meanwhile are handled between its steps (while_requesting).
template <class F>
Awaitable<void> with_follower(FollowerEntry& entry, F operation) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        auto guard = co_await entry.lock.lock();
        if (entry.removed.load()) co_return;  // deleted or stopped while it waited
        auto requesting = while_requesting(entry, operation());
        co_await std::move(requesting);
    });
    if (failure) {
        KN_LOG_ERROR(log_target, "{}Failed to process strategy request: {}", entry.prefix, *failure);
    }
}

// The leader's closes the follower still holds back when it leaves: the stop's close takes what its copies hold;
// otherwise each is given up, an ERROR naming what the follower holds.
Awaitable<void> leave_held_closes(FollowerEntry& entry, Departure leaving) {
    auto failure = co_await guarded([&]() -> Awaitable<void> {
        auto guard = co_await entry.lock.lock();
        if (leaving == Departure::Stopped) {
            for (const HeldClose& held : entry.held_closes) {
                KN_LOG_INFO(log_target, "{}{}, held back, is left to the stop's close", entry.prefix,
                            leaders_close_text(held.close));
            }
            entry.held_closes.clear();
            co_return;
        }
        const std::string_view when =
            leaving == Departure::Deleted ? "before the follower was deleted" : "before the run ended";
        co_await give_up_held_closes(entry, std::nullopt, when, false);
    });
    if (failure) KN_LOG_ERROR(log_target, "{}Failed to give up the leader's held closes: {}", entry.prefix, *failure);
}

// A follower that has left the table: once its task has ended (its current event, if any, done), wound down when
// its drawdown stopped it (within `wind_down_limit`); when it was deleted, what it did before is booked and reaches
// the leader (what its order stream missed, asked of the exchange) and its exits are cancelled; then closed.
Awaitable<void> retire(std::shared_ptr<FollowerEntry> entry, platform::async::TaskHandle worker,
                       platform::async::TaskHandle runner, Departure leaving,
                       std::chrono::steady_clock::duration wind_down_limit) {
    co_await worker.join();
    co_await runner.join();
    if (!entry->held_closes.empty()) co_await leave_held_closes(*entry, leaving);
    if (leaving == Departure::Stopped) co_await wind_down(entry, wind_down_limit);
    if (leaving == Departure::Deleted) co_await end_deleted(*entry);
    auto guard = co_await entry->lock.lock();
    co_await entry->follower->close();
    entry->forwarding.fire();
}

}  // namespace

runtime::StrategyRequest follower_request(const runtime::StrategyRequest& request, bool inverse,
                                          std::optional<double> market) {
    StrategyRequest copy = request;
    auto* order = std::get_if<runtime::request::Order>(&copy);
    if (!inverse || order == nullptr) return copy;
    auto& params = order->params;
    const OrderSide leader_side = params.side;
    params.side = zq_core::domain::opposite(params.side);
    const auto limit = params.limit;
    const auto stop = params.stop;
    if (!market) market = params.market_price;
    if (limit && !stop) {
        const Direction resting = leader_side == OrderSide::Buy ? Direction::Down : Direction::Up;
        params.limit.reset();
        params.stop = trader::StopParams{*limit, towards(*limit, market, resting)};
    } else if (limit && stop) {
        params.limit = stop->trigger_price;
        params.stop = trader::StopParams{*limit, towards(*limit, market, opposite(stop->trigger_direction))};
    } else if (!limit && stop) {
        params.limit = stop->trigger_price;
        params.stop.reset();
    }
    return copy;
}

struct Hub::Table {
    platform::async::FairAsyncMutex mutex;
    // By user id (the token's `sub`): one follower per user, whatever e-mail address its tokens carry.
    std::unordered_map<std::string, std::shared_ptr<FollowerEntry>> entries;  // under `mutex`
    // The creations in progress: the user ids reserved and the accounts claimed, under `claims_mutex` (a
    // reservation ends without waiting). Taken under `mutex` as well where the table is read with them.
    std::mutex claims_mutex;
    std::unordered_set<std::string> creating_users;
    std::unordered_set<std::string> creating_accounts;
    // Under `mutex`: the closing of each follower that left (and the follower, whose sends are cut short once the run
    // ends), and whether the hub has closed.
    struct Retiring {
        platform::async::TaskHandle end;
        std::weak_ptr<Follower> follower;
        std::optional<std::string> account;  // claimed until the follower has closed
    };
    std::vector<Retiring> retiring;
    bool closed = false;

    // Under `mutex`: takes the entry out of everything that works through the table (its queue closes; its
    // forwarding sends nothing more at the hub's end) and has it retired, which ends its forwarding once it has
    // closed; wound down first, within `wind_down_limit`, when its drawdown stopped it.
    void retire(const platform::async::Executor& ex, std::shared_ptr<FollowerEntry> entry, Departure leaving,
                std::chrono::steady_clock::duration wind_down_limit = {}) {
        leave(*entry, leaving);
        auto worker = std::move(entry->worker);
        auto runner = std::move(entry->runner);
        std::erase_if(retiring, [](const Retiring& task) { return task.end.is_finished(); });
        std::weak_ptr<Follower> follower = entry->follower;
        std::optional<std::string> account = entry->account;
        retiring.push_back(Retiring{
            platform::async::spawn_owned(
                ex, server::retire(std::move(entry), std::move(worker), std::move(runner), leaving, wind_down_limit),
                "copy-trade follower end"),
            std::move(follower), std::move(account)});
    }

    // Its events still reach the leader until it has closed when its drawdown stopped it or it was deleted (what its
    // wind-down and its last orders did). Its requests waiting to be sent again are given up.
    static void leave(FollowerEntry& entry, Departure departure) {
        entry.removed = true;
        if (departure == Departure::RunEnds) entry.forwards = false;
        entry.pending.reset();
        entry.follower->waiting().give_up(departure);
    }

    // Under `mutex`: whether a follower in the table trades on `account`.
    bool followed(const std::string& account) const {
        return std::ranges::any_of(entries, [&](const auto& each) { return each.second->account == account; });
    }
    // Under `mutex`: whether a follower that left the table still acts on `account` (its wind-down, a deletion's
    // cancels): the account is not followed again before it has closed.
    bool leaving(const std::string& account) const {
        return std::ranges::any_of(
            retiring, [&](const Retiring& task) { return task.account == account && !task.end.is_finished(); });
    }
};

Hub::Hub(platform::async::Executor ex, BroadcastReceiver<runtime::LeaderEvent> requests, HubSettings settings)
    : ex_(std::move(ex)),
      requests_(std::move(requests)),
      settings_(settings),
      max_followers_(settings.max_followers),
      equity_interval_(settings.equity_interval.count()),
      table_(std::make_unique<Table>()) {}

Hub::~Hub() {
    // Nothing else runs on the table once the hub goes: every forwarding task ends with it, and every follower's
    // task once its current event is done. A follower's wind-down goes on.
    for (auto& [user, entry] : table_->entries) {
        Table::leave(*entry, Departure::RunEnds);
        entry->forwarding.fire();
        entry->worker.detach();
        entry->runner.detach();
    }
    for (auto& task : table_->retiring) task.end.detach();
}

runtime::CopyTradeFeed Hub::subscribe_copy_trade_updates() const { return copy_trades_.subscribe(); }

std::string Hub::duplicate_text(const User& user) {
    return "A follower with id " + user.id + " and email " + user.email + " already exist";
}

std::string Hub::account_followed_text() { return "The exchange account of this secret is followed already"; }

std::string Hub::leader_account_text() { return "The exchange account of this secret is the leader's own"; }

std::string Hub::account_leaving_text() {
    return "The follower that left the exchange account of this secret is still ending its requests: try again later";
}

std::string Hub::being_created_text(const std::string& user_id) {
    return "A follower with id " + user_id + " is being created: try again later";
}

Hub::Reservation::Reservation(Reservation&& other) noexcept
    : hub_(std::move(other.hub_)), user_id_(std::move(other.user_id_)), account_(std::move(other.account_)) {}

Hub::Reservation::~Reservation() {
    if (!hub_) return;
    std::lock_guard claims(hub_->table_->claims_mutex);
    hub_->table_->creating_users.erase(user_id_);
    if (account_) hub_->table_->creating_accounts.erase(*account_);
}

Awaitable<std::expected<Hub::Reservation, HubRefusal>> Hub::reserve(User user) {
    using Reason = HubRefusal::Reason;
    auto guard = co_await table_->mutex.lock();
    if (table_->closed) co_return std::unexpected(HubRefusal{Reason::Closed, std::string(kHubClosed)});
    const auto found = table_->entries.find(user.id);
    if (found != table_->entries.end()) {
        // Named as it was made: its e-mail address may have changed since.
        co_return std::unexpected(HubRefusal{Reason::Duplicate, duplicate_text(found->second->user)});
    }
    std::lock_guard claims(table_->claims_mutex);
    if (table_->creating_users.contains(user.id)) {
        co_return std::unexpected(HubRefusal{Reason::InProgress, being_created_text(user.id)});
    }
    const std::size_t max_followers = max_followers_.load();
    if (table_->entries.size() + table_->creating_users.size() >= max_followers) {
        co_return std::unexpected(
            HubRefusal{Reason::Full, "The limit of " + std::to_string(max_followers) + " followers has been reached"});
    }
    table_->creating_users.insert(user.id);
    co_return Reservation(shared_from_this(), std::move(user.id));
}

Awaitable<std::expected<void, HubRefusal>> Hub::claim_account(Reservation& reservation, std::string account) {
    using Reason = HubRefusal::Reason;
    if (account == settings_.leader_account)
        co_return std::unexpected(HubRefusal{Reason::LeaderAccount, leader_account_text()});
    auto guard = co_await table_->mutex.lock();
    if (table_->followed(account))
        co_return std::unexpected(HubRefusal{Reason::AccountFollowed, account_followed_text()});
    if (table_->leaving(account)) co_return std::unexpected(HubRefusal{Reason::InProgress, account_leaving_text()});
    std::lock_guard claims(table_->claims_mutex);
    if (reservation.account_) table_->creating_accounts.erase(*reservation.account_);
    if (table_->creating_accounts.contains(account)) {
        co_return std::unexpected(HubRefusal{
            Reason::InProgress, "A follower on the exchange account of this secret is being created: try again later"});
    }
    table_->creating_accounts.insert(account);
    reservation.account_ = std::move(account);
    co_return std::expected<void, HubRefusal>{};
}

// The reservation is held until the follower is in the table (or refused).
Awaitable<std::expected<void, HubRefusal>> Hub::add(Reservation reservation, NewFollower follower) {
    auto entry = std::make_shared<FollowerEntry>();
    entry->account = reservation.account_;
    entry->user = follower.user;
    entry->follower = follower.follower;
    entry->params = follower.params;
    entry->copy_trade_id = follower.copy_trade_id;
    entry->prefix = copy_trade_prefix(follower.copy_trade_id, follower.user.email);
    std::optional<HubRefusal> refused;
    {
        auto guard = co_await table_->mutex.lock();
        if (table_->closed) {
            refused = HubRefusal{HubRefusal::Reason::Closed, std::string(kHubClosed)};
        } else if (table_->entries.contains(follower.user.id)) {
            refused =
                HubRefusal{HubRefusal::Reason::Duplicate, duplicate_text(table_->entries.at(follower.user.id)->user)};
        } else if (entry->account && table_->followed(*entry->account)) {
            refused = HubRefusal{HubRefusal::Reason::AccountFollowed, account_followed_text()};
        } else if (entry->account && table_->leaving(*entry->account)) {
            refused = HubRefusal{HubRefusal::Reason::InProgress, account_leaving_text()};
        } else {
            auto [pending, events] = platform::async::unbounded_queue<QueuedEvent>();
            entry->pending.emplace(std::move(pending));
            entry->held_times = settings_.held_close_times;
            entry->copy_limit = settings_.copy_limit;
            entry->recoveries_seen = follower.follower->stream_recoveries();
            entry->worker = platform::async::spawn_owned(ex_, follow(weak_from_this(), entry, std::move(events)),
                                                         "copy-trade follower");
            entry->runner = platform::async::spawn_owned(ex_, send_when_due(entry), "copy-trade follower's retries");
            table_->entries.emplace(follower.user.id, entry);
        }
    }
    if (refused) {
        co_await follower.follower->close();  // a follower that does not join keeps nothing open
        co_return std::unexpected(std::move(*refused));
    }
    KN_LOG_INFO(create_log_target,
                "[FOLLOWING_THREAD] Spawned a task for copy trade {} to forward events to on_copy_trade_update",
                platform::text::escaped(entry->copy_trade_id));
    start_forwarding(ex_, entry, std::move(follower.trades), std::move(follower.market_updates),
                     std::move(follower.order_updates), copy_trades_);
    co_return std::expected<void, HubRefusal>{};
}

Awaitable<Hub::Removal> Hub::remove(User user) {
    auto guard = co_await table_->mutex.lock();
    auto found = table_->entries.find(user.id);
    if (found == table_->entries.end()) {
        // A creation joins the table, under this lock, before its reservation ends: a user still reserved has none
        // yet.
        std::lock_guard claims(table_->claims_mutex);
        co_return table_->creating_users.contains(user.id) ? Removal::BeingCreated : Removal::None;
    }
    std::shared_ptr<FollowerEntry> removed = std::move(found->second);
    table_->entries.erase(found);
    table_->retire(ex_, std::move(removed), Departure::Deleted);
    co_return Removal::Removed;
}

Awaitable<void> Hub::close() {
    std::vector<Table::Retiring> retiring;
    {
        auto guard = co_await table_->mutex.lock();
        table_->closed = true;
        for (auto& [user, entry] : table_->entries) table_->retire(ex_, entry, Departure::RunEnds);
        table_->entries.clear();
        retiring.swap(table_->retiring);
    }
    // What the followers that left before still send is cut short: the run's end waits for none of it.
    for (const auto& task : retiring) {
        if (auto follower = task.follower.lock()) follower->waiting().end_run();
    }
    for (const auto& task : retiring) co_await task.end.join();
}

Awaitable<std::size_t> Hub::size() {
    auto guard = co_await table_->mutex.lock();
    co_return table_->entries.size();
}

Awaitable<std::expected<void, std::string>> Hub::following_thread() {
    auto self = shared_from_this();
    auto requests = requests_.resubscribe();
    // The leader's cancel being served (the strategy serves one request at a time: its answer comes next).
    std::optional<runtime::request::Cancel> leader_cancel;
    for (;;) {
        auto next = co_await requests.recv();
        if (!next) {
            if (next.error().kind == platform::async::RecvError::Kind::Lagged) {
                KN_LOG_WARN(log_target, "[FOLLOWING_THREAD] Strategy request channel is lagging behind {} requests",
                            next.error().skipped);
                continue;
            }
            co_return std::unexpected(
                std::string("[FOLLOWING_THREAD] The channel for strategy request has been closed"));
        }
        if (auto* request = std::get_if<StrategyRequest>(&*next)) {
            // A leader's cancel waits for the leader's answer: only one its exchange accepted is mirrored.
            if (auto* cancel = std::get_if<runtime::request::Cancel>(request)) {
                leader_cancel = std::move(*cancel);
            } else if (mirrored(*request)) {
                co_await queue_for_followers(*next);
            }
            continue;
        }
        const auto& answer = std::get<runtime::StrategyResponse>(*next);
        if (const auto* cancelled = std::get_if<runtime::response::Cancel>(&answer)) {
            if (!leader_cancel || leader_cancel->id != cancelled->id) continue;
            runtime::request::Cancel cancel = std::move(*leader_cancel);
            leader_cancel.reset();
            if (cancelled->response) {
                const runtime::LeaderEvent accepted{StrategyRequest(std::move(cancel))};
                co_await queue_for_followers(accepted);
            } else if (co_await size() > 0) {
                KN_LOG_WARN(log_target,
                            "[FOLLOWING_THREAD] The leader's cancel of order {} was refused: {}; its copies are left "
                            "as the leader's order is",
                            platform::text::escaped(cancel.order_id), cancelled->response.error());
            }
        } else if (is_placement(answer)) {
            co_await queue_for_followers(*next);
        }
    }
}

Awaitable<void> Hub::queue_for_followers(const runtime::LeaderEvent& event) {
    const auto now = std::chrono::steady_clock::now();
    auto guard = co_await table_->mutex.lock();
    for (const auto& [user, entry] : table_->entries) {
        if (entry->pending) (void)entry->pending->send(QueuedEvent{event, now});  // never waits
    }
}

Awaitable<void> Hub::follow(std::weak_ptr<Hub> hub, std::shared_ptr<FollowerEntry> entry,
                            platform::async::QueueReceiver<QueuedEvent> pending) {
    for (;;) {
        // While it holds closes back, it looks whether its books can be read again at its own times, whatever the
        // leader sends meanwhile: a look that is due comes before the next event.
        const auto look = next_held_close_look(*entry);
        if (look && *look <= std::chrono::steady_clock::now()) {
            if (!hub.lock() || entry->removed.load()) co_return;
            co_await with_follower(*entry, [&]() -> Awaitable<void> { co_await retry_held_closes(*entry); });
            continue;
        }
        std::optional<QueuedEvent> next;
        if (!look) {
            auto received = co_await pending.recv();
            if (received) next = std::move(*received);
        } else {
            auto waited = co_await platform::async::race(platform::async::RaceStart::InOrder, pending.recv(),
                                                         platform::async::sleep_until(*look));
            if (waited.index() == 1) continue;  // the look is due
            if (auto& received = std::get<0>(waited)) next = std::move(*received);
        }
        if (!next || entry->removed.load()) co_return;  // the entry left the table: its queue closed
        auto self = hub.lock();
        if (!self) co_return;
        if (auto* request = std::get_if<StrategyRequest>(&next->event)) {
            // A follower past its stop gets nothing more.
            const bool stopped = co_await self->stopped_by_drawdown(entry);
            if (stopped) co_return;
            co_await self->dispatch_one(entry, std::move(*request), next->queued);
        } else {
            co_await self->leader_answered(entry, std::get<runtime::StrategyResponse>(next->event));
        }
    }
}

Awaitable<bool> Hub::stopped_by_drawdown(const std::shared_ptr<FollowerEntry>& entry) {
    const double drawdown = entry->follower->drawdown();
    const double stop_loss = entry->params.copy_stop_loss;
    if (drawdown < stop_loss) co_return false;
    auto guard = co_await table_->mutex.lock();
    const auto found = table_->entries.find(entry->user.id);
    if (found == table_->entries.end() || found->second != entry) co_return true;  // deleted meanwhile
    KN_LOG_WARN(log_target, "[FOLLOWING_THREAD] Stopped follower {} due to drawdown({}) hitting stop loss({})",
                platform::text::debug(entry->user), platform::text::figure_display(drawdown),
                platform::text::figure_display(stop_loss));
    // The leader's strategy learns of the stop first, then of the fills of its wind-down's closes.
    (void)copy_trades_.send(runtime::copy_trade::Stopped{
        entry->user.id, entry->copy_trade_id, statistics::ValueWithTime{drawdown, zq_core::utils::now_utc()}});
    table_->entries.erase(found);
    table_->retire(ex_, entry, Departure::Stopped, settings_.wind_down_limit);
    co_return true;
}

Awaitable<void> Hub::leader_answered(const std::shared_ptr<FollowerEntry>& entry,
                                     const runtime::StrategyResponse& answer) {
    // An order that may have been placed is the leader's order as well: the leader may cancel it by its id.
    std::optional<std::string> leader_order;
    if (auto placed = placed_order_of(answer)) leader_order = std::move(placed->client_order_id);
    std::optional<MirroredOrders::Copy> orphan;
    {
        std::lock_guard copies(entry->copies_mutex);
        orphan = entry->copies.leader_answered(runtime::id_of(answer), leader_order);
    }
    // Cancelled before the follower acts on the leader's next request.
    if (orphan) co_await cancel_refused_copy(entry, std::move(*orphan));
}

Awaitable<void> Hub::cancel_refused_copy(const std::shared_ptr<FollowerEntry>& entry, MirroredOrders::Copy copy) {
    co_await with_follower(*entry, [&]() -> Awaitable<void> {
        co_await cancel_copy(*entry, copy, "The leader's order was refused", "the leader's refused order");
    });
}

Awaitable<void> Hub::dispatch_one(const std::shared_ptr<FollowerEntry>& entry, StrategyRequest request,
                                  std::chrono::steady_clock::time_point queued) {
    co_await with_follower(*entry, [&]() -> Awaitable<void> {
        std::optional<double> market;
        if (const auto* order = std::get_if<runtime::request::Order>(&request); order && entry->params.inverse) {
            market = entry->follower->last_price(order->params.symbol);
        }
        StrategyRequest mine = follower_request(request, entry->params.inverse, market);
        const auto symbol = symbol_of(mine);
        if (symbol && std::ranges::find(entry->symbols, *symbol) == entry->symbols.end()) {
            entry->symbols.push_back(*symbol);
        }
        // The leader cancels its own order; the follower cancels its copy of it, when it placed one.
        if (const auto* cancel = std::get_if<runtime::request::Cancel>(&mine)) {
            std::optional<MirroredOrders::Copy> copied;
            {
                std::lock_guard copies(entry->copies_mutex);
                copied = entry->copies.copy_of(cancel->order_id);
                if (copied) {
                    entry->copies.forget(cancel->order_id);
                    entry->copies.leader_cancelled(*copied, cancel->order_id);
                }
            }
            if (!copied) {
                KN_LOG_INFO(log_target, "{}No copy of order {} to cancel", entry->prefix, cancel->order_id);
                co_return;
            }
            KN_LOG_INFO(log_target, "{}Processing strategy request", entry->prefix);
            co_await cancel_copy(*entry, *copied, std::nullopt, "the leader's cancelled order");
            co_return;
        }
        KN_LOG_INFO(log_target, "{}Processing strategy request", entry->prefix);
        if (auto* close = std::get_if<runtime::request::Close>(&mine)) {
            co_await carry_out_close(*entry, std::move(*close));
            co_return;
        }
        const bool update = std::holds_alternative<runtime::request::Update>(mine);
        // A close held back goes before the leader's next order of its symbol, or not at all.
        if (!update && symbol) {
            co_await give_up_held_closes(*entry, *symbol,
                                         "before the leader's next order of " + platform::text::display(*symbol));
        }
        const std::optional<OrderSide> opening = opening_side(mine);
        const bool placement = std::holds_alternative<runtime::request::Open>(mine) ||
                               std::holds_alternative<runtime::request::Order>(mine);
        // A copy of the leader's order goes out within its request limit from the leader's request, or not at all.
        auto carrying = placement ? entry->follower->copy(std::move(mine), queued + entry->copy_limit)
                                  : entry->follower->dispatch(std::move(mine));
        auto response = co_await std::move(carrying);
        KN_LOG_INFO(log_target, "{}Completed strategy request: {}", entry->prefix, platform::text::debug(response));
        if (auto copy = placed_order_of(response); copy && symbol) {
            // An order that may have been placed is the copy too: it is cancelled by its id like any other.
            if (copy->maybe) {
                KN_LOG_WARN(log_target, "{}Order {} may have been placed: it is kept as the copy of the leader's order",
                            entry->prefix, copy->client_order_id);
            }
            std::lock_guard copies(entry->copies_mutex);
            MirroredOrders::Copy placed{std::move(copy->client_order_id), *symbol};
            if (opening) entry->copies.opened(placed, *opening);
            entry->copies.follower_placed(runtime::id_of(request), std::move(placed));
        }
        if (update) co_await sample_drawdown(*entry);
    });
}

Awaitable<void> Hub::sample_drawdown(FollowerEntry& entry) {
    const auto now = std::chrono::steady_clock::now();
    if (entry.sampled_at && now - *entry.sampled_at < std::chrono::steady_clock::duration(equity_interval_.load()))
        co_return;
    entry.sampled_at = now;
    auto equity = co_await entry.follower->equity();
    if (!equity) {
        KN_LOG_WARN(log_target, "{}Failed to read the account equity: {}", entry.prefix, equity.error());
        co_return;
    }
    if (!std::isfinite(*equity)) co_return;
    entry.peak_equity = std::max(entry.peak_equity.value_or(*equity), *equity);
    const double peak = *entry.peak_equity;
    const double drawdown = peak > 0 ? std::max(0.0, (peak - *equity) / peak) : 0.0;
    entry.follower->record_drawdown(drawdown);
}

}  // namespace kestrelon::server
