#pragma once

// One follower's trading, as the hub needs it: the seam between the hub and the follower's own trader and
// strategy. Production followers are an exchange trader with a LiveStrategy over it; hub tests use fakes.
//
// Every wait of these operations is bounded by the trader's own deadlines; the hub adds none that could cancel
// an order in flight. Errors are display texts that carry no secret.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/records/trade.h"
#include "kestrelon/runtime/strategy_request.h"
#include "kestrelon/server/waiting_requests.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/trader_events.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::server {

using platform::async::Awaitable;
using platform::async::BroadcastReceiver;

template <class T>
using FollowerResult = std::expected<T, std::string>;

struct OpenOrder {
    std::string order_id;  // the exchange's
    zq_core::domain::CurrencyPair symbol;
    // An exit the exchange made of a copy's fill (its take-profit or stop-loss), not an order the follower placed.
    bool exit = false;
    std::string client_order_id;  // none for an exit
    std::string parent;           // an exit's copy, by its client order id, where its record names it
};

// The order a close sent: its client order id, and the exchange's id once its placement was answered. `unanswered`:
// why the placement's answer did not say what became of the order (it may have been sent). Both ids empty: nothing
// was left to close.
struct ClosingOrder {
    std::string client_order_id;
    std::string exchange_order_id;
    std::optional<std::string> unanswered;
};

// An order of the follower's own that its trader believes unfinished, by the ids it knows of it (a placement whose
// answer has not come has no exchange id yet), and what it may fill yet: its side and what it has not filled, as the
// trader last knew it. `opens`: a copy that opens a position (not reduce-only, not an exit).
struct UnfinishedOrder {
    std::string exchange_order_id;
    std::string client_order_id;
    zq_core::domain::CurrencyPair symbol;
    bool exit = false;  // an exit the exchange made of a copy's fill
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    double unfilled = 0.0;
    bool opens = false;
    std::string parent;  // an exit's copy, by its client order id
};

// What the cancel of one of the follower's orders came to, when it did not fail.
enum class CancelOutcome : std::uint8_t {
    Cancelled,  // it rests no more
    // It had ended before (filled, or cancelled otherwise): there was nothing left to cancel. Where the exchange said
    // so and the order could not be read back, what it filled is not known.
    Ended,
    Unknown,  // the exchange does not know it: a copy whose placement went unanswered may not have landed yet
};

struct OpenPosition {
    zq_core::domain::CurrencyPair symbol;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;  // the position's side
    double quantity = 0;
};

// "the follower holds 0.01 BTC/USDT long of its copies": what `held` (the follower's open_positions of `symbol`) holds
// on `side` (Buy: the long), or why that is not known.
std::string holding_text(const FollowerResult<std::vector<OpenPosition>>& held, zq_core::domain::OrderSide side,
                         const zq_core::domain::CurrencyPair& symbol);
// "The leader's close of the long BTC/USDT position (0.01)": the close as a follower's lines name it.
std::string leaders_close_text(const runtime::request::Close& close);
// The ERROR of a leader's close that a follower did not send: "<prefix><what> was not sent: <why>; <holding>, which
// the leader closed: close it on the account". Not `verified` (its books were not read from the exchange since its
// order stream fell behind): "...; <holding> by its books, which are not verified while its order stream is behind:
// see on the account what its copies hold of what the leader closed, and close that".
void say_close_unsent(std::string_view prefix, std::string_view what, std::string_view why, std::string_view holding,
                      bool verified = true);

// Told what the cancel of a copy came to: at once, or once a refusal that may pass has let it go out again.
using CopyCancelEnded = std::function<void(FollowerResult<CancelOutcome>)>;

class Follower {
public:
    virtual ~Follower() = default;

    // Its requests that wait to be sent again (waiting_requests.h): the hub's runner sends each in turn as it falls
    // due, and gives them up when the follower leaves the table.
    WaitingRequests& waiting() { return waiting_; }

    // Carries out one mirrored strategy request on the follower's strategy.
    virtual Awaitable<runtime::StrategyResponse> dispatch(runtime::StrategyRequest request) = 0;
    // Carries out the copy of the leader's `Open` or `Order`, which goes out by `due` (its request limit, from the
    // leader's request) or not at all: a copy sent later would come late. By default, dispatch.
    virtual Awaitable<runtime::StrategyResponse> copy(runtime::StrategyRequest request,
                                                      std::chrono::steady_clock::time_point due);
    // The symbol's last price as the follower's strategy knows it (the leader's candles); none before the first.
    virtual std::optional<double> last_price(const zq_core::domain::CurrencyPair& symbol) = 0;
    // Hands an order update of the follower's trader to its strategy.
    virtual Awaitable<FollowerResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) = 0;

    // The account's equity: the settlement coin's margin balance (wallet balance plus unrealised profit).
    virtual Awaitable<FollowerResult<double>> equity() = 0;
    // Appends a drawdown sample (a fraction of the peak equity) to the trader's drawdown history.
    virtual void record_drawdown(double fraction) = 0;
    // The latest drawdown sample; 0 before the first.
    [[nodiscard]] virtual double drawdown() const = 0;

    virtual Awaitable<FollowerResult<trader::EventReceiver<records::Trade>>> subscribe_trades() = 0;
    virtual Awaitable<FollowerResult<trader::EventReceiver<trader::MarketUpdate>>> subscribe_market_updates() = 0;
    virtual Awaitable<FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>>
    subscribe_order_updates() = 0;

    // For the drawdown stop and a deletion: what the exchange lists as open on these symbols of the follower's own
    // (its copies and the exits the exchange made of them), and what the follower's copies hold there (its trader's
    // position: the fills since it joined, not what the account held before).
    virtual Awaitable<FollowerResult<std::vector<OpenOrder>>> open_orders(
        std::vector<zq_core::domain::CurrencyPair> symbols) = 0;
    // The same for a follower that has left the table (its stop's list, its deletion's): a list the exchange refuses
    // for a reason that may pass is asked again as a cancel is sent again, each wait here, cut short once the run
    // ends. `first_refused`, when given, is awaited at the first refusal, before its wait: what can be done without
    // the list is done at once. By default, open_orders (`first_refused` awaited when it fails).
    using WithoutTheList = std::function<Awaitable<void>()>;
    virtual Awaitable<FollowerResult<std::vector<OpenOrder>>> open_orders_after_leaving(
        std::vector<zq_core::domain::CurrencyPair> symbols, WithoutTheList first_refused);
    virtual Awaitable<FollowerResult<std::vector<OpenPosition>>> open_positions(
        std::vector<zq_core::domain::CurrencyPair> symbols) = 0;
    virtual Awaitable<FollowerResult<CancelOutcome>> cancel_order(OpenOrder order) = 0;
    // Cancels the follower's copy `client_order_id` of a leader's order (the leader cancelled it, or it was refused or
    // is gone), `ended` told what it came to. A refusal that may pass (the exchange's rate limit, its own internal or
    // timeout errors) is sent again as a cut of an exit is, waiting among the follower's requests waiting; a final
    // refusal, or one that outlasted the tries, is read back before it is called a failure. The failure says why the
    // copy may still rest (the follower's leaving before it was sent again too, but for its stop, which cancels it).
    // By default, a mirrored cancel through `dispatch`.
    virtual Awaitable<void> cancel_copy(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                        CopyCancelEnded ended);
    // The follower's own orders its trader believes unfinished: those the exchange no longer lists as open ended
    // without its order stream telling it (an outage), and are asked with follow_order. None for a follower that
    // keeps no such record.
    virtual std::vector<UnfinishedOrder> unfinished_orders() const { return {}; }
    // Cancels the exits the follower knows of its copies of `symbol` that opened on `side` (Buy: the long) and still
    // rest, when what those copies hold cannot be read (its order stream is behind, and the reads of what it missed
    // are refused): an exit of the whole copy could sell more than the copy holds, of the account's own coins. Each
    // cancel is sent as a cut's cancel is, and said. Nothing for a follower that knows no exits.
    virtual Awaitable<void> cancel_unverified_exits(zq_core::domain::CurrencyPair symbol,
                                                    zq_core::domain::OrderSide side) {
        (void)symbol;
        (void)side;
        co_return;
    }
    // Closes what the copies hold of the position as the leader's close does: one reduce-only market order of at
    // most that. A placement that may have been sent is no failure: the order is followed by its client order id.
    virtual Awaitable<FollowerResult<ClosingOrder>> close_position(OpenPosition position) = 0;
    // Asks the exchange what became of an order of the follower whose end its order stream has not told, and hands
    // what it tells to the follower's order updates, as its stream would have.
    virtual Awaitable<FollowerResult<trader::FollowedOrder>> follow_order(zq_core::domain::OrderId order,
                                                                          zq_core::domain::CurrencyPair symbol) = 0;

    // Whether the follower's order stream is behind its account: known to be down, or not read since (what its
    // orders did meanwhile is not in its books yet). Never for a follower without one.
    virtual bool stream_behind() const { return false; }
    // Whether it is behind because it is down (else it is up again, and what it missed is not read yet).
    virtual bool stream_down() const { return false; }
    // How many times its stream's recovery has read what the stream missed (StatefulTrader::order_stream_recoveries).
    virtual std::uint64_t stream_recoveries() const { return 0; }
    // Asks the exchange what changed on the follower's orders of `symbol` while its stream was behind, and hands
    // what it tells to the follower's order updates, as the stream's recovery would once it is back. Once, unless
    // `ask_again`: a refused query is then asked again as the recovery asks it, each wait here (what a follower that
    // has left the table may wait for; in a request it would stand in the way of the leader's next one).
    virtual Awaitable<FollowerResult<void>> catch_up(zq_core::domain::CurrencyPair symbol, bool ask_again) {
        (void)symbol;
        (void)ask_again;
        co_return FollowerResult<void>{};
    }
    // How many order updates the follower's trader has published on the channel subscribe_order_updates reads.
    virtual std::uint64_t order_updates_published() const { return 0; }
    // Whether `update` is of an order whose placement has not been answered yet, or of an exit made of one.
    virtual bool waits_for_placement(const zq_core::domain::UnifiedOrderUpdate& update) const {
        (void)update;
        return false;
    }

    // Ends what the follower keeps open (its trader's streams and connections, its account's client) and completes
    // once that is gone; the follower reaches its account no more.
    virtual Awaitable<void> close() = 0;

private:
    WaitingRequests waiting_;
};

}  // namespace kestrelon::server
