#pragma once

// The orders a copy-trading follower's trader placed itself, by client order id, and the exits the exchange made of
// their fills (a take-profit or stop-loss is an order of its own, with no client order id: it is known by the parent
// its record names, then by its exchange id, which its executions name too): the only orders of its account whose
// updates and fills it delivers and books. The account is the user's: what the user buys by hand, or another program
// places there (and the exits the exchange makes of those), is not the follower's position, and no close of the
// follower may sell it.
//
//     OwnOrders own;
//     own.sending(id);                          // before each placement goes out
//     switch (own.whose(update)) { ... }        // an update of one of them, or of another order (first seen, or not)
//     for (auto& fill : own.take_held(update.exchange_order_id)) ...   // once `update` made an exit its own
//     if (own.owns(client_id, exchange_id, record.exit_of)) ...   // the same asked of a REST record, noting nothing
//
// An execution that names no client order id, of an order no record has told of yet, may be an exit's whose record
// comes after it (Bybit pushes an execution before the order's record): it is held until a record of its order
// says whose it is, then taken by the caller (an exit of the follower's) or dropped (another order's).
//
// Every unfinished order is kept, and each finished one for as long as its trader says anything can still tell of
// it (order_table.h: `forget_finished_before`, whose later cutoff is that of the repeats of its pushes), so that a late
// repeat of a finished order's update is still known as the follower's; held executions as long as the orders' whole
// records. Safe to use from several tasks at once.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kestrelon/trader/exchange/order_table.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {

// What an order update is to a follower: of its own order, or of another order of the account (whose first
// update is `OtherFirstSeen`, so that one line per order can say it is left alone); `Held`: an execution kept until
// a record of its order says whose it is.
enum class Whose : std::uint8_t { Own, OtherFirstSeen, Other, Held };

class OwnOrders {
public:
    OwnOrders() = default;

    // An order this trader is sending with client order id `client_order_id`; `carries_exits`: with a take-profit
    // or stop-loss, of which the exchange makes exits once it fills.
    void sending(const std::string& client_order_id, bool carries_exits = false);
    // The order's placement was refused (the exchange said it did not place it). It stays the follower's own: a fill
    // its stream tells under that client order id is its fill, whatever the answer said.
    void unsent(const std::string& client_order_id);
    // The order's placement was answered, whatever the answer (`placing` no more).
    void answered(const std::string& client_order_id);
    // Whether the order's placement is on its way: sent (`sending`) and not answered yet.
    bool placing(const std::string& client_order_id) const;
    // Whose order `update` is. An exit the exchange made of an order of its own (`exit_of` naming that order as its
    // parent) is its own from then on, by its exchange id. One that has ended counts towards the bound.
    Whose whose(const zq_core::domain::UnifiedOrderUpdate& update);
    // Whose order the execution `fill` is of: an exit's execution names the exit's own exchange id (and no client
    // order id), so it is the follower's once an update or record of the exit has named its parent. One that names
    // no client order id, of an order not known yet, is held (`Held`).
    Whose whose(const zq_core::domain::UnifiedFill& fill);
    // The executions held for the order of `exchange_order_id`, oldest first, taken out: once an update has made it
    // one of the follower's. None for another order (its executions are dropped as its update is seen).
    std::vector<zq_core::domain::UnifiedFill> take_held(const std::string& exchange_order_id);
    // Whether the order of these ids (an exit has only its exchange id) is one of the follower's: one it placed, an
    // exit the exchange made of one of those that it knows already, or one whose record names such a parent
    // (`exit_of`). Notes nothing: what it delivers of the order is noted by `whose`.
    bool owns(const std::string& client_order_id, const std::string& exchange_order_id,
              const std::optional<zq_core::domain::ExchangeExit>& exit_of = std::nullopt) const;
    // Whether this trader has sent an order carrying a take-profit or stop-loss.
    bool sent_exits() const;
    // Lets go the finished orders (its own and the others seen, and the executions held) that finished before
    // `cutoff` (this machine's clock), keeping whose they are until `ended_cutoff`.
    void forget_finished_before(zq_core::domain::UtcTime cutoff, zq_core::domain::UtcTime ended_cutoff);

private:
    // Whose the order of these ids is, noted: an exit of its own by its exchange id, another order as seen.
    Whose note(const std::string& client_order_id, const std::string& exchange_order_id,
               const std::optional<zq_core::domain::ExchangeExit>& exit_of, bool finished);
    bool owns_locked(const std::string& client_order_id, const std::string& exchange_order_id,
                     const std::optional<zq_core::domain::ExchangeExit>& exit_of) const;

    mutable std::mutex mutex_;
    // Each order by whether it has finished.
    OrderTable<bool> orders_;  // by client order id
    OrderTable<bool> exits_;   // by exchange order id
    OrderTable<bool> others_;  // the other orders seen, by exchange order id
    // Executions of orders not known yet, by exchange id.
    OrderTable<std::vector<zq_core::domain::UnifiedFill>, NothingKept> held_;
    std::unordered_set<std::string> placing_;  // placements not answered yet, by client order id
    bool sent_exits_ = false;
};

// Says that a copy-trading follower's trader leaves an update or the executions of another order of its account alone
// (`whose` as `own` told it): at INFO for the first of each order, at DEBUG after. An exit the exchange made whose
// record names no parent, on the account of a follower that has sent take-profits or stop-losses, may be one of its
// own: said at WARN. `account` begins the line. Log target "kestrelon::trader::exchange_trader".
void say_left_alone(const std::string& order_id, const std::optional<zq_core::domain::ExchangeExit>& exit_of,
                    Whose whose, const OwnOrders& own, std::string_view account);

}  // namespace kestrelon::trader

// Its enumerator's name ("Own"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::Whose> {
    static void write(std::string& out, kestrelon::trader::Whose value) {
        static constexpr std::string_view names[] = {"Own", "OtherFirstSeen", "Other", "Held"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};
