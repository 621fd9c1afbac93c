/*
 * Sorts the updates and executions of an account into those of orders the trader sent, those of
 * exits made of them, and the rest, using one table per group under a single mutex. An update is
 * matched by client id, then by known exit, then by the parent it names, and the answer is
 * recorded under the same lock, so two tasks cannot both see an order first. An execution without
 * a client id may be parked until a later update settles its order; the caller then collects it
 * with `take_held`.
 */
#include "kestrelon/trader/exchange/own_orders.h"

#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/log/log.h"

namespace kestrelon::trader {

namespace {

// Notes the order of `key` in `table` as seen, finished once an update of it has finished it: a later update (a
// repeat, an older one) neither opens it again nor keeps it longer, nor one let go once it had finished.
void note_seen(OrderTable<bool>& table, const std::string& key, bool finished) {
    // An order already let go keeps only its end; putting it again would bring back a whole entry
    // with a new finish time.
    if (table.find_ended(key) != nullptr) return;
    const bool* was = table.find(key);
    const bool ended = finished || (was != nullptr && *was);
    // An unchanged state is not put again. An order first seen open, then finished, then pushed as
    // open gives false, true, true: the third call stops here.
    if (was != nullptr && *was == ended) return;
    table.put(key, ended, ended);
}

}  // namespace

void OwnOrders::sending(const std::string& client_order_id, bool carries_exits) {
    if (client_order_id.empty()) return;
    std::lock_guard lock(mutex_);
    // `put` rather than `note_seen`, which would leave an id that had finished, or been let go, as
    // it was.
    orders_.put(client_order_id, false, false);  // on its way again, whatever became of it before
    placing_.insert(client_order_id);
    sent_exits_ = sent_exits_ || carries_exits;
}

void OwnOrders::unsent(const std::string& client_order_id) {
    std::lock_guard lock(mutex_);
    // Still its own: an update under the client order id it went out with can be of that order alone, whatever its
    // placement was answered (kept as a finished order, within the bound).
    if (orders_.contains(client_order_id)) note_seen(orders_, client_order_id, true);
    placing_.erase(client_order_id);
}

void OwnOrders::answered(const std::string& client_order_id) {
    std::lock_guard lock(mutex_);
    placing_.erase(client_order_id);
}

bool OwnOrders::placing(const std::string& client_order_id) const {
    std::lock_guard lock(mutex_);
    return !client_order_id.empty() && placing_.contains(client_order_id);
}

// The caller holds `mutex_`. `contains` also counts orders let go whose end is still kept, so
// their late repeats match.
bool OwnOrders::owns_locked(const std::string& client_order_id, const std::string& exchange_order_id,
                            const std::optional<zq_core::domain::ExchangeExit>& exit_of) const {
    if (!client_order_id.empty() && orders_.contains(client_order_id)) return true;
    // An exit is recorded by exchange id alone, so without one it is not claimed, even if its
    // parent is known.
    if (exchange_order_id.empty()) return false;
    if (exits_.contains(exchange_order_id)) return true;
    return exit_of && !exit_of->parent_client_order_id.empty() && orders_.contains(exit_of->parent_client_order_id);
}

Whose OwnOrders::note(const std::string& client_order_id, const std::string& exchange_order_id,
                      const std::optional<zq_core::domain::ExchangeExit>& exit_of, bool finished) {
    std::lock_guard lock(mutex_);
    if (!client_order_id.empty() && orders_.contains(client_order_id)) {
        note_seen(orders_, client_order_id, finished);
        return Whose::Own;
    }
    const std::string& key = exchange_order_id.empty() ? client_order_id : exchange_order_id;
    if (owns_locked(client_order_id, exchange_order_id, exit_of)) {
        // The client id did not match above, so this is an exit and its exchange id is not empty.
        // Its held executions stay for the caller to take.
        note_seen(exits_, exchange_order_id, finished);
        return Whose::Own;
    }
    // With neither id there is nothing to remember it by, so each such update counts as first
    // seen.
    if (key.empty()) return Whose::OtherFirstSeen;
    held_.erase(key);  // executions that came before this record: another order's
    // Read before `note_seen` adds the key: the first update of an order gives OtherFirstSeen, the
    // second Other.
    const bool seen = others_.contains(key);
    note_seen(others_, key, finished);
    return seen ? Whose::Other : Whose::OtherFirstSeen;
}

Whose OwnOrders::whose(const zq_core::domain::UnifiedOrderUpdate& update) {
    return note(update.client_order_id, update.exchange_order_id, update.exit_of, is_finished(update.status));
}

Whose OwnOrders::whose(const zq_core::domain::UnifiedFill& fill) {
    const std::string& exchange_order_id = fill.exchange_order_id.value;
    if (fill.client_order_id.value.empty() && !exchange_order_id.empty()) {
        // The lock ends with this block, since `note` below takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        // Asked before `others_`: an order first seen without a parent sits there, and moves to
        // the follower once a later record names one.
        if (exits_.contains(exchange_order_id)) return Whose::Own;
        if (others_.contains(exchange_order_id)) return Whose::Other;
        auto* held = held_.find(exchange_order_id);
        if (held == nullptr) {
            // Put as finished so that `forget_finished_before` can drop it if no record ever
            // comes; its age runs from the first execution, as later ones are only appended.
            held_.put(exchange_order_id, {fill}, true);
        } else {
            held->push_back(fill);
        }
        return Whose::Held;
    }
    // An execution does not say that its order has ended, hence false; an order already finished
    // stays so.
    return note(fill.client_order_id.value, exchange_order_id, std::nullopt, false);
}

std::vector<zq_core::domain::UnifiedFill> OwnOrders::take_held(const std::string& exchange_order_id) {
    std::lock_guard lock(mutex_);
    auto* held = held_.find(exchange_order_id);
    if (held == nullptr) return {};
    std::vector<zq_core::domain::UnifiedFill> fills = std::move(*held);
    held_.erase(exchange_order_id);
    return fills;
}

bool OwnOrders::owns(const std::string& client_order_id, const std::string& exchange_order_id,
                     const std::optional<zq_core::domain::ExchangeExit>& exit_of) const {
    std::lock_guard lock(mutex_);
    return owns_locked(client_order_id, exchange_order_id, exit_of);
}

bool OwnOrders::sent_exits() const {
    std::lock_guard lock(mutex_);
    return sent_exits_;
}

void OwnOrders::forget_finished_before(zq_core::domain::UtcTime cutoff, zq_core::domain::UtcTime ended_cutoff) {
    std::lock_guard lock(mutex_);
    // For an order finished at 100 s, a cutoff of 110 s drops the entry but its id is still
    // recognised, until the later cutoff passes 100 s too. Unfinished orders stay.
    for (OrderTable<bool>* table : {&orders_, &exits_, &others_}) table->forget_finished_before(cutoff, ended_cutoff);
    held_.forget_finished_before(cutoff);
}

void say_left_alone(const std::string& order_id, const std::optional<zq_core::domain::ExchangeExit>& exit_of,
                    Whose whose, const OwnOrders& own, std::string_view account) {
    platform::log::Level level =
        whose == Whose::OtherFirstSeen ? platform::log::Level::Info : platform::log::Level::Debug;
    if (!exit_of) {
        KN_LOG(level, exchange_trader_log_target,
               "{}Order update of order {} left alone: the follower did not place it", account, order_id);
        return;
    }
    if (!exit_of->parent_client_order_id.empty()) {
        KN_LOG(level, exchange_trader_log_target,
               "{}Order update of order {} left alone: the exchange made it ({}) of order {}, which the follower did "
               "not place",
               account, order_id, exit_of->kind, exit_of->parent_client_order_id);
        return;
    }
    // Calls back into `own`, which locks its mutex. Repeats of the same order stay at DEBUG.
    if (whose == Whose::OtherFirstSeen && own.sent_exits()) level = platform::log::Level::Warn;
    KN_LOG(level, exchange_trader_log_target,
           "{}Order update of order {} left alone: the exchange made it ({}) of an order its record does not name, so "
           "it cannot be told for an exit of the follower's copies; its fills are not the follower's",
           account, order_id, exit_of->kind);
}

}  // namespace kestrelon::trader
