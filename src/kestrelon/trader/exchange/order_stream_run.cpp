#include "kestrelon/trader/exchange/order_stream_run.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "kestrelon/trader/exchange/order_catch_up.h"
#include "kestrelon/trader/exchange/order_table.h"
#include "kestrelon/trader/exchange/own_orders.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader {

namespace {

using platform::async::Clock;
using platform::async::QueueReceiver;
using zq_core::domain::CurrencyPair;
using zq_core::domain::UnifiedFill;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;
using zq_core::utils::Decimal;

Decimal decimal_or_zero(double value) { return Decimal::from_f64(value).value_or(Decimal()); }

// Why the update's fill figures cannot be what the order did, or none: a filled quantity that is not a finite number
// from 0 to the order's quantity, a filled value that is not a finite number of 0 or more. A spot market buy's
// quantity is bounded from below only: it was ordered in the quote currency, and its size in the base coin is that
// amount over the price, cut to the symbol's step.
std::optional<std::string> impossible_fill(const UnifiedOrderUpdate& update) {
    const double filled = update.filled_size;
    if (!std::isfinite(filled) || filled < 0.0 || (!is_quote_sized(update) && filled > update.size)) {
        return fmt::format("its filled quantity {} is not a number from 0 to the order's quantity {}",
                           platform::text::float_display(filled), platform::text::float_display(update.size));
    }
    if (update.filled_value && (!std::isfinite(*update.filled_value) || *update.filled_value < 0.0)) {
        return fmt::format("its filled value {} is not a finite number of 0 or more",
                           platform::text::float_display(*update.filled_value));
    }
    return std::nullopt;
}

// Whether the order of `update` is the trader's to deliver: every order of the account; for a copy-trading follower's
// trader (`scope.own`), the orders it placed and the exits the exchange made of them (the others are left alone).
bool ours(const OutageScope& scope, const UnifiedOrderUpdate& update) {
    if (!scope.own) return true;
    const Whose whose = scope.own->whose(update);
    if (whose == Whose::Own) return true;
    say_left_alone(update.exchange_order_id, update.exit_of, whose, *scope.own, scope.account);
    return false;
}

// The same for an execution: an exit's names the exit by its exchange id alone.
bool ours(const OutageScope& scope, const UnifiedFill& fill) {
    if (!scope.own) return true;
    const Whose whose = scope.own->whose(fill);
    if (whose == Whose::Own) return true;
    if (whose == Whose::Held) {
        KN_LOG_DEBUG(exchange_trader_log_target,
                     "{}Fill {} of order {} held until a record of its order says whose it is", scope.account,
                     fill.fill_id, fill.exchange_order_id.value);
        return false;
    }
    say_left_alone(order_key(fill), std::nullopt, whose, *scope.own, scope.account);
    return false;
}

}  // namespace

void OrderStreamHealth::dropped() {
    std::lock_guard lock(mutex_);
    if (drops.load() == read_through.load()) {
        behind_since_ = heard.load();
        heard_until_told_ = false;
    }
    drops.fetch_add(1);
}

void OrderStreamHealth::heard_until(UtcTime until) {
    std::lock_guard lock(mutex_);
    // Only the first drop's word: a later one's comes after what the first missed.
    if (heard_until_told_ || behind_since_ == 0) return;
    heard_until_told_ = true;
    behind_since_ = std::max(behind_since_, until.time_since_epoch().count());
}

void OrderStreamHealth::read_to(std::uint64_t drops_read) {
    std::lock_guard lock(mutex_);
    if (read_through.load() >= drops_read) return;
    read_through.store(drops_read);
    // A drop since the resumption keeps the window open from the earlier moment: asking from earlier misses nothing.
    if (drops.load() == drops_read) behind_since_ = 0;
}

UtcTime OrderStreamHealth::missing_since() const {
    std::lock_guard lock(mutex_);
    return UtcTime{UtcTime::duration(behind() && behind_since_ != 0 ? behind_since_ : heard.load())};
}

UtcTime asked_from(const OutageScope& scope, UtcTime machine) {
    return std::max(on_exchange_clock(scope.clock, machine) - scope.clock_margin, watched_since(scope));
}

platform::async::Awaitable<bool> deliver_update(EventChannel<UnifiedOrderUpdate>& tx, OrderLedger& ledger,
                                                const OutageScope& scope, UnifiedOrderUpdate update,
                                                std::optional<std::chrono::steady_clock::time_point> received) {
    // An update made from what was delivered of its order before (its ledger record) carries that one's stamp.
    update.received.at = received ? *received : std::chrono::steady_clock::now();
    if (!ours(scope, update)) co_return true;
    if (auto impossible = impossible_fill(update)) {
        KN_LOG_WARN(exchange_trader_log_target, "Order update of order {} skipped: {}", update.exchange_order_id,
                    *impossible);
        co_return true;
    }
    std::optional<UnifiedOrderUpdate> before;
    switch (ledger.admit(update, &before)) {
        case Admission::News:
            if (update.fill_from_totals) warn_filled_from_totals(update, before, scope.account);
            ledger.mark_filled_before(update);
            break;
        case Admission::Repeat:
            KN_LOG_DEBUG(exchange_trader_log_target, "Order update of order {} skipped: it repeats the last one",
                         update.exchange_order_id);
            co_return true;
        case Admission::Stale:
            KN_LOG_DEBUG(exchange_trader_log_target,
                         "Order update of order {} skipped: it is older than the last one delivered ({} with {} "
                         "filled)",
                         update.exchange_order_id, platform::text::debug_arg(update.status),
                         platform::text::float_display(update.filled_size));
            co_return true;
    }
    auto sending = tx.wait_and_send(std::move(update));
    if (auto sent = co_await std::move(sending); !sent) {
        KN_LOG_DEBUG(exchange_trader_log_target,
                     "Order update of order {} not forwarded: nobody receives them any more",
                     sent.error().value.exchange_order_id);
        co_return false;
    }
    co_return true;
}

namespace {

class StreamRun {
public:
    StreamRun(QueueReceiver<OrderBatch> stream, EventChannel<UnifiedOrderUpdate> tx, SharedRestClient rest,
              std::shared_ptr<OrderLedger> ledger, OrderStreamSettings settings)
        : stream_(std::move(stream)),
          tx_(std::move(tx)),
          rest_(std::move(rest)),
          ledger_(std::move(ledger)),
          settings_(std::move(settings)) {}
    StreamRun(const StreamRun&) = delete;
    StreamRun& operator=(const StreamRun&) = delete;

    // The task's end, however it came (the trader closing ends it where it waits): what it received and did not
    // deliver is counted.
    ~StreamRun() {
        if (!settings_.undelivered) return;
        UndeliveredUpdates& left = *settings_.undelivered;
        if (sending_) left.add(*sending_);
        for (std::size_t i = next_fill_; i < batch_.fills.size(); ++i) left.add(batch_.fills[i]);
        for (std::size_t i = next_update_; i < batch_.updates.size(); ++i) left.add(batch_.updates[i]);
        for (const auto& [key, held] : held_) {
            if (!held.expected) left.add(held.update);
        }
        while (auto queued = stream_.try_recv()) {
            for (const UnifiedFill& fill : queued->fills) left.add(fill);
            for (const UnifiedOrderUpdate& update : queued->updates) left.add(update);
        }
    }

    // The task: each push of the stream handled in turn (its executions, then its order records), a resumption's
    // outage recovered first, the holds and reads that fall due between pushes handled when they do.
    platform::async::Awaitable<void> run() {
        // When the stream last delivered something, by this machine's clock; none: nothing since it was watched.
        std::optional<UtcTime> heard;
        for (;;) {
            auto pulling = pull();
            std::optional<Pulled> pulled = co_await std::move(pulling);
            if (!pulled) {
                received_.reset();  // what the reads tell reaches the trader as they answer
                co_await on_due();
                continue;
            }
            const UtcTime arrived = zq_core::utils::now_utc();
            received_ = std::chrono::steady_clock::now();
            if (!*pulled) {
                co_await say_ended(pulled->error());
                co_return;
            }
            batch_ = std::move(**pulled);
            next_fill_ = 0;
            next_update_ = 0;
            if (batch_.resumed) co_await resume(heard);
            co_await take_batch();
            heard = arrived;
            if (settings_.health) settings_.health->heard.store(arrived.time_since_epoch().count());
            forget_ended(arrived);
        }
    }

private:
    using Pulled = std::expected<OrderBatch, platform::async::QueueRecvError>;

    // The stream's next push, or its end; none once a hold or a read falls due first.
    platform::async::Awaitable<std::optional<Pulled>> pull() {
        if (const auto due = next_due()) {
            const auto wait = std::max<Clock::duration>(*due - Clock::now(), Clock::duration::zero());
            auto pulling = platform::async::timeout(wait, stream_.recv());
            auto pulled = co_await std::move(pulling);
            if (!pulled) co_return std::nullopt;
            co_return std::move(*pulled);
        }
        auto pulling = stream_.recv();
        co_return co_await std::move(pulling);
    }

    // The stream has ended: at a shutdown as asked (Ctrl-C) its own tasks end with every other, which is no failure.
    platform::async::Awaitable<void> say_ended(const platform::async::QueueRecvError& error) {
        const auto executor = co_await boost::asio::this_coro::executor;
        if (platform::async::is_shutting_down(executor)) {
            KN_LOG_INFO(exchange_trader_log_target, "The private order stream has ended: shutting down");
        } else {
            KN_LOG_ERROR(exchange_trader_log_target, "The private order stream has ended: {}", error.display());
        }
    }

    // The stream is subscribed again: what it missed is read, from when it last heard the exchange before it went
    // down (its own word; else when it last delivered, `heard`); what an earlier drop's recovery has not read is asked
    // from its own start (unread_since_).
    platform::async::Awaitable<void> resume(const std::optional<UtcTime>& heard) {
        if (settings_.health) {
            resumed_drops_ = settings_.health->drops.load();
            settings_.health->resumed.store(resumed_drops_);
        }
        const std::optional<UtcTime> down = batch_.down_since ? batch_.down_since : heard;
        if (settings_.health && batch_.down_since) settings_.health->heard_until(*batch_.down_since);
        const UtcTime since = down ? asked_from(settings_.scope, *down) : watched_since(settings_.scope);
        co_await recover(settings_.scope.symbols, since, false, false);
    }

    // The push's executions, then its order records, each in turn (how far it is handled is kept for the count of
    // what was not delivered).
    platform::async::Awaitable<void> take_batch() {
        OrderBatch& items = batch_;
        while (next_fill_ < items.fills.size()) co_await on_fill(std::move(items.fills[next_fill_++]));
        while (next_update_ < items.updates.size()) co_await on_order(std::move(items.updates[next_update_++]));
    }

    // Releases what is kept of the orders that ended long enough before the stream last delivered (`arrived`; while
    // it is behind, before it fell behind), unless a read waits (for fills told without their executions, or for what
    // an outage missed), which reaches back further.
    void forget_ended(UtcTime arrived) {
        if (!held_.empty() || !unread_.empty()) return;
        const UtcTime delivered = settings_.health ? settings_.health->missing_since() : arrived;
        const UtcTime cutoff = delivered - settings_.ended_kept_for;
        const UtcTime ended_cutoff = delivered - settings_.repeats_kept_for;
        const std::size_t early = ledger_->forget_finished_before(cutoff, ended_cutoff);
        if (settings_.scope.own) settings_.scope.own->forget_finished_before(cutoff, ended_cutoff);
        if (early > 0 && !said_ends_let_go_) {
            said_ends_let_go_ = true;
            KN_LOG_WARN(exchange_trader_log_target,
                        "{}More than {} orders ended within {}: the ends of the oldest are let go sooner, and a repeat "
                        "of such an order's pushes would be told as news (its fills booked again)",
                        settings_.scope.account, kEndedOrdersRemembered,
                        platform::text::duration_debug(settings_.repeats_kept_for));
        }
    }

    // Whether the order of `key` ended before its record was let go: what the stream tells of it is a repeat of the
    // exchange's (`what`: the record's name), skipped.
    bool repeats_released(const std::string& key, std::string_view what) const {
        const auto end = ledger_->released_end(key);
        if (!end) return false;
        KN_LOG_DEBUG(exchange_trader_log_target,
                     "{}{} of order {} skipped: the order had ended ({}), and the exchange repeats it",
                     settings_.scope.account, what, key, zq_core::domain::name(*end));
        return true;
    }

    // An order push that tells more filled than its delivered executions, waiting for those that explain it.
    // Or no push: what an execution tells its order had filled after it (its quantity less what it left), beyond
    // what was delivered (`expected`), which only asks the executions over REST once the wait is over.
    struct Held {
        UnifiedOrderUpdate update;
        Clock::time_point deadline;
        bool asked = false;  // its symbol was asked over REST since
        bool expected = false;
    };

    // Delivers `update`, stamped with when what told it reached the trader: the push being handled, or now for what
    // a read over REST told.
    platform::async::Awaitable<void> publish(UnifiedOrderUpdate update) {
        if (settings_.undelivered) sending_ = UndeliveredUpdates::noted(update);
        const bool received = co_await deliver_update(tx_, *ledger_, settings_.scope, std::move(update), received_);
        if (!received && settings_.undelivered) settings_.undelivered->add(*sending_);
        sending_.reset();
    }

    // What the ledger knows the trader delivered of the order of `key`; none for an order it has reported nothing of.
    std::optional<KnownOrder> delivered(const std::string& key) const {
        auto known = ledger_->find(key);
        if (!known || !known->reported) return std::nullopt;
        return known;
    }

    // What an order record of the stream tells of an order the start's read found it had filled something: the order
    // had filled no more than it tells when it was subscribed (each fill the stream tells is the trader's).
    void limit_read_by(const std::string& key, const UnifiedOrderUpdate& update) {
        const auto known = ledger_->find(key);
        if (!known || !(known->before > 0.0) || !(update.filled_size < known->before)) return;
        const auto value = filled_value_of(update);
        ledger_->limit_filled_before(key, update.filled_size,
                                     value ? std::optional<double>(value->to_f64()) : std::nullopt);
    }

    // Whether a record the stream pushed, made at `time` by the exchange's clock, is older than the subscription
    // (OrderStreamSettings::subscribing_at, turned into the exchange's clock by what its answers measured by now). A
    // record that told no time of its own (`on_arrival`: taken as of its arrival; none at all) is not.
    bool before_subscription(UtcTime time, bool on_arrival) const {
        if (on_arrival || time == UtcTime{} || settings_.subscribing_at == UtcTime{}) return false;
        return time < on_exchange_clock(settings_.scope.clock, settings_.subscribing_at);
    }

    // One execution of the stream: its update, unless it was delivered already; an order push it explains follows.
    platform::async::Awaitable<void> on_fill(UnifiedFill fill) {
        if (before_subscription(fill.time, fill.timed_on_arrival)) {
            KN_LOG_DEBUG(exchange_trader_log_target,
                         "{}Fill {} of order {} skipped: it executed before the order stream was subscribed (the "
                         "exchange repeats it)",
                         settings_.scope.account, fill.fill_id, order_key(fill));
            co_return;
        }
        const std::string key = order_key(fill);
        if (repeats_released(key, "Fill " + fill.fill_id) || !ours(settings_.scope, fill)) co_return;
        auto known = ledger_->find(key);
        if (known && known->delivered(fill.fill_id)) {
            KN_LOG_DEBUG(exchange_trader_log_target, "Fill {} of order {} skipped: it was delivered already",
                         fill.fill_id, key);
            co_return;
        }
        const std::optional<CurrencyPair> symbol =
            known ? std::optional<CurrencyPair>(known->last.symbol) : fill.symbol;
        if (!symbol) co_return;
        if (known && ledger_->limit_filled_before(fill, true) > 0.0) known = ledger_->find(key);
        const std::optional<double> after = filled_after(fill);
        std::vector<UnifiedFill> fills;
        fills.push_back(std::move(fill));
        co_await publish_fills(key, std::move(known), *symbol, std::move(fills));
        co_await release_explained(key);
        if (after) expect_executions(key, *after);
    }

    // An execution told that its order had filled `after`: where that is more than was delivered, within the order's
    // quantity, and no push waits, the executions between are waited for as a push's are, and then asked over REST.
    void expect_executions(const std::string& key, double after) {
        if (held_.contains(key)) return;
        const auto known = delivered(key);
        if (!known || is_finished(known->last.status) ||
            !(decimal_or_zero(after) > decimal_or_zero(known->last.filled_size)) ||
            (!is_quote_sized(known->last) && decimal_or_zero(after) > decimal_or_zero(known->last.size)))
            return;
        UnifiedOrderUpdate expected = known->last;
        expected.filled_size = after;
        expected.filled_value.reset();
        held_.emplace(key, Held{std::move(expected), Clock::now() + settings_.fill_wait, false, true});
    }

    // One order push. Without the stream's executions its figures are delivered as they are; with them, it waits
    // until they explain what it tells filled.
    platform::async::Awaitable<void> on_order(UnifiedOrderUpdate update) {
        if (before_subscription(update.updated_time, update.updated_on_arrival)) {
            KN_LOG_DEBUG(exchange_trader_log_target,
                         "{}Order update of order {} skipped: it changed last before the order stream was subscribed "
                         "(the exchange repeats it)",
                         settings_.scope.account, update.exchange_order_id);
            co_return;
        }
        if (repeats_released(order_key(update), "Order update")) co_return;
        if (!settings_.tells_fills) {
            if (!impossible_fill(update)) limit_read_by(order_key(update), update);
            co_await publish(std::move(update));
            co_return;
        }
        if (!ours(settings_.scope, update)) co_return;
        co_await release_held_fills(update);
        if (auto impossible = impossible_fill(update)) {
            KN_LOG_WARN(exchange_trader_log_target, "Order update of order {} skipped: {}", update.exchange_order_id,
                        *impossible);
            co_return;
        }
        const std::string key = order_key(update);
        limit_read_by(key, update);
        const auto known = delivered(key);
        const Decimal explained = known ? decimal_or_zero(known->last.filled_size) : Decimal();
        const Decimal told = decimal_or_zero(update.filled_size);
        if (told > explained) {
            auto [held, fresh] = held_.try_emplace(key, Held{update, Clock::now() + settings_.fill_wait});
            if (fresh) co_return;
            // The newer push replaces the one held (the wait goes on); an older one never does.
            UnifiedOrderUpdate& kept = held->second.update;
            if (held->second.expected) {
                held->second.expected = false;  // the order's own push, whatever an execution told
            } else if (update.updated_time < kept.updated_time || told < decimal_or_zero(kept.filled_size)) {
                KN_LOG_DEBUG(exchange_trader_log_target,
                             "Order update of order {} skipped: it is older than the one waiting for its executions",
                             update.exchange_order_id);
                co_return;
            }
            kept = std::move(update);
            co_return;
        }
        if (told < explained) {
            KN_LOG_DEBUG(exchange_trader_log_target,
                         "Order update of order {} skipped: its executions delivered tell more filled",
                         update.exchange_order_id);
            co_return;
        }
        if (const auto held = held_.find(key);
            held != held_.end() && !(decimal_or_zero(held->second.update.filled_size) > told)) {
            held_.erase(held);
        }
        if (known && !explained.is_zero()) {
            // The figures of what was delivered: the same fills, priced as they were.
            if (known->last.filled_value) update.filled_value = known->last.filled_value;
            update.price = known->last.price;
        }
        co_await publish(std::move(update));
    }

    // A follower's exit whose executions came before any record of it named its parent (OwnOrders held them): they
    // are delivered now, each at its own price, with the order's terms as `update` tells them.
    platform::async::Awaitable<void> release_held_fills(const UnifiedOrderUpdate& update) {
        if (!settings_.scope.own) co_return;
        std::vector<UnifiedFill> fills = settings_.scope.own->take_held(update.exchange_order_id);
        if (fills.empty()) co_return;
        const std::string key = order_key(update);
        std::optional<KnownOrder> known = ledger_->find(key);
        if (!known) known = KnownOrder{update};  // not reported: announced first, as the catch-up announces one
        std::ranges::reverse(fills);             // newest first, as the exchange's lists give them
        co_await publish_fills(key, std::move(known), update.symbol, std::move(fills));
    }

    // The updates of `fills` (newest first, told by the stream) not delivered yet of the order `known` (of `key`), of
    // `symbol`, published. The order's quantity is what its latest record tells: a push waiting for its executions
    // is newer than what was delivered.
    platform::async::Awaitable<void> publish_fills(const std::string& key, std::optional<KnownOrder> known,
                                                   const CurrencyPair& symbol, std::vector<UnifiedFill> fills) {
        if (const auto held = held_.find(key);
            known && held != held_.end() && !held->second.expected && held->second.update.size > 0.0) {
            known->last.size = held->second.update.size;
        }
        const CatchUpContext context{symbol, rest_->exchange(), settings_.scope.hedge_mode,
                                     exchange_now(settings_.scope.clock)};
        OrderPicture picture{std::move(known), std::nullopt, std::move(fills)};
        picture.pushed = true;
        CaughtUp caught = catch_up(picture, context);
        for (UnifiedOrderUpdate& update : caught.updates) co_await publish(std::move(update));
    }

    // The push held for the order of `key`, once what was delivered explains it.
    platform::async::Awaitable<void> release_explained(const std::string& key) {
        const auto held = held_.find(key);
        if (held == held_.end()) co_return;
        const auto known = delivered(key);
        const Decimal explained = known ? decimal_or_zero(known->last.filled_size) : Decimal();
        if (decimal_or_zero(held->second.update.filled_size) > explained) co_return;
        UnifiedOrderUpdate update = std::move(held->second.update);
        const bool expected = held->second.expected;
        held_.erase(held);
        if (!expected) co_await on_order(std::move(update));
    }

    // A held push whose symbol was read and whose executions no list names: its figures are told as they are, the
    // part no execution explains known only as their average.
    platform::async::Awaitable<void> settle(const std::string& key) {
        const auto held = held_.find(key);
        if (held == held_.end()) co_return;
        UnifiedOrderUpdate update = std::move(held->second.update);
        const bool expected = held->second.expected;
        held_.erase(held);
        if (expected) {
            // No push told it: what REST told of the order is all there is to tell.
            KN_LOG_DEBUG(exchange_trader_log_target,
                         "The executions of order {} that its last one told of are not listed: nothing more is told",
                         update.exchange_order_id);
            co_return;
        }
        update.fill_from_totals = true;
        co_await publish(std::move(update));
    }

    std::optional<Clock::time_point> next_due() const {
        std::optional<Clock::time_point> due;
        if (!unread_.empty()) due = retry_at_;
        for (const auto& [key, held] : held_) {
            if (!held.asked && (!due || held.deadline < *due)) due = held.deadline;
        }
        return due;
    }

    // The holds whose wait is over ask their symbols; the symbols that could not be read are asked again when due.
    platform::async::Awaitable<void> on_due() {
        const auto now = Clock::now();
        std::vector<CurrencyPair> symbols;
        std::optional<UtcTime> since;
        for (auto& [key, held] : held_) {
            if (held.asked || held.deadline > now) continue;
            held.asked = true;
            if (std::ranges::find(symbols, held.update.symbol) == symbols.end()) symbols.push_back(held.update.symbol);
            const UtcTime now_there = exchange_now(settings_.scope.clock);
            const UtcTime at = std::min(held.update.updated_time, now_there) - settings_.scope.clock_margin;
            since = since ? std::min(*since, at) : at;
        }
        if (!symbols.empty()) {
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}The order stream told fills whose executions it has not pushed within {}: they are asked "
                        "over REST",
                        settings_.scope.account, platform::text::duration_debug(settings_.fill_wait));
            co_await recover(symbols, std::max(*since, watched_since(settings_.scope)), false, true, false);
        }
        if (!unread_.empty() && retry_at_ <= Clock::now()) {
            co_await recover(unread_, unread_since_, true, true, unread_outage_);
        }
    }

    // Whether a hold whose wait is over still waits for a read of one of `symbols`.
    bool holds_wait_on(const std::vector<CurrencyPair>& symbols) const {
        return std::ranges::any_of(held_, [&](const auto& entry) {
            const Held& held = entry.second;
            return held.asked && std::ranges::find(symbols, held.update.symbol) != symbols.end();
        });
    }

    // What changed on the orders of `symbols` (with `only`; else also those of every order the ledger holds) since
    // `since`, delivered; what could not be read is asked again later. Then the holds it explains are released, and
    // those asked whose symbol was read are settled. `outage`: the stream was down (else: holds were due).
    platform::async::Awaitable<void> recover(std::vector<CurrencyPair> symbols, UtcTime since, bool retry, bool only,
                                             bool outage = true) {
        const std::chrono::milliseconds hold_retry = next_hold_retry();
        OutageScope scope = recovery_scope(std::move(symbols), since, retry, only, outage, hold_retry);
        const std::vector<CurrencyPair> asked = scope.symbols;
        auto reconciling = reconcile_orders(rest_, ledger_, scope);
        Reconciliation recovered = co_await std::move(reconciling);
        for (UnifiedOrderUpdate& update : recovered.updates) co_await publish(std::move(update));
        keep_unread(recovered.unread, asked, scope.since, only, outage, hold_retry);
        co_await settle_holds();
    }

    // The wait before a read that fills the stream told wait on is asked again: as a refused query is (the first wait
    // of the rate limit's, doubling), up to the outage's pace.
    std::chrono::milliseconds next_hold_retry() const {
        return std::min(hold_retry_.count() == 0 ? settings_.scope.rate_limit_wait : hold_retry_ * 2,
                        settings_.scope.recovery_retry_period);
    }

    // What a recovery asks: `symbols` since `since`, and what an earlier recovery could not read from when it could
    // not on; at the holds' pace where holds wait on it, else at the outage's.
    OutageScope recovery_scope(std::vector<CurrencyPair> symbols, UtcTime since, bool retry, bool only, bool outage,
                               std::chrono::milliseconds hold_retry) const {
        OutageScope scope = settings_.scope;
        scope.stream_down = outage;
        scope.symbols = std::move(symbols);
        scope.only_symbols = only;
        scope.retry = retry;
        if (retry) scope.rate_limit_retries = 0;  // the slower pace is the retry
        if (holds_wait_on(scope.symbols)) scope.recovery_retry_period = hold_retry;
        if (!unread_.empty() && !retry) {
            // Asked anyway: from when the earlier recovery could not read on.
            for (const CurrencyPair& symbol : unread_) {
                if (std::ranges::find(scope.symbols, symbol) == scope.symbols.end()) scope.symbols.push_back(symbol);
            }
            since = std::min(since, unread_since_);
        }
        scope.since = since;
        return scope;
    }

    // The symbols still unread after a recovery of `asked` since `since` (`unread`: those it could not read) keep the
    // earliest time they are asked from, and are asked again when due; once none is, the outage is read through.
    void keep_unread(const std::vector<CurrencyPair>& unread, const std::vector<CurrencyPair>& asked, UtcTime since,
                     bool only, bool outage, std::chrono::milliseconds hold_retry) {
        const bool was_unread = !unread_.empty();
        std::erase_if(unread_, [&](const CurrencyPair& symbol) {
            return (!only || std::ranges::find(asked, symbol) != asked.end()) &&
                   std::ranges::find(unread, symbol) == unread.end();
        });
        for (const CurrencyPair& symbol : unread) {
            if (std::ranges::find(unread_, symbol) == unread_.end()) unread_.push_back(symbol);
        }
        if (unread_.empty()) {
            unread_since_ = UtcTime{};
            unread_outage_ = false;
            hold_retry_ = {};
            // What the drops told before the last resumption missed is read.
            if (outage && settings_.health) settings_.health->read_to(resumed_drops_);
            return;
        }
        unread_since_ = was_unread ? std::min(unread_since_, since) : since;
        unread_outage_ = unread_outage_ || outage;
        hold_retry_ = holds_wait_on(unread_) ? hold_retry : std::chrono::milliseconds{};
        retry_at_ = Clock::now() + (hold_retry_.count() != 0 ? hold_retry_ : settings_.scope.recovery_retry_period);
    }

    // After a recovery: the holds what was delivered explains are released, and those asked whose symbol was read are
    // settled.
    platform::async::Awaitable<void> settle_holds() {
        std::vector<std::string> keys;
        for (const auto& [key, held] : held_) keys.push_back(key);
        for (const std::string& key : keys) co_await release_explained(key);
        keys.clear();
        for (const auto& [key, held] : held_) {
            if (held.asked && std::ranges::find(unread_, held.update.symbol) == unread_.end()) keys.push_back(key);
        }
        for (const std::string& key : keys) co_await settle(key);
    }

    QueueReceiver<OrderBatch> stream_;
    EventChannel<UnifiedOrderUpdate> tx_;
    SharedRestClient rest_;
    std::shared_ptr<OrderLedger> ledger_;
    OrderStreamSettings settings_;
    std::map<std::string, Held> held_;  // by order key
    // The symbols whose answers could not be read, asked again at `retry_at_` from `unread_since_` on; whether an
    // outage missed some of it (else only holds asked it); the wait before the next try while holds wait on it.
    std::vector<CurrencyPair> unread_;
    UtcTime unread_since_{};
    Clock::time_point retry_at_{};
    bool unread_outage_ = false;
    std::chrono::milliseconds hold_retry_{};
    // The drops of the connection counted when the stream was last subscribed again (OrderStreamHealth).
    std::uint64_t resumed_drops_ = 0;
    // The push being handled, when it arrived and how far it is handled; what is counted of the update being published.
    OrderBatch batch_;
    std::size_t next_fill_ = 0;
    std::size_t next_update_ = 0;
    std::optional<std::chrono::steady_clock::time_point> received_;
    std::optional<UndeliveredUpdates::Noted> sending_;
    bool said_ends_let_go_ = false;  // the WARN of ends the count let go sooner
};

}  // namespace

platform::async::Awaitable<void> run_order_stream(QueueReceiver<OrderBatch> stream, EventChannel<UnifiedOrderUpdate> tx,
                                                  SharedRestClient rest, std::shared_ptr<OrderLedger> ledger,
                                                  OrderStreamSettings settings) {
    StreamRun run(std::move(stream), std::move(tx), std::move(rest), std::move(ledger), std::move(settings));
    co_await run.run();
}

}  // namespace kestrelon::trader
