#pragma once

// The interfaces every trader implements: `RuntimeTrader` is what the runtime and the strategies need of any
// trader (feed it candles, place and cancel orders, subscribe to its events, query balance and positions);
// `StatefulTrader` adds its bookkeeping record and, for the local (simulated) trader, its order book.
//
// Operations that change the trader (`update`, `place_order`, `cancel_order`, `handle_order_update`) need the
// caller to hold the trader alone for the whole call, waits included; the runtime's strategy-request task
// awaits one strategy operation at a time, which gives that. The interfaces hold no lock themselves.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/statistics/value_with_time.h"
#include "kestrelon/trader/active_order.h"
#include "kestrelon/trader/order.h"
#include "kestrelon/trader/simulator/market_clock.h"
#include "kestrelon/trader/trade.h"
#include "kestrelon/trader/trader_events.h"
#include "kestrelon/trader/trader_state.h"
#include "kestrelon/trader/undelivered_updates.h"
#include "kestrelon/utils/data_row.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/order_response.h"

namespace kestrelon::trader {

template <class T>
using Awaitable = platform::async::Awaitable<T>;

// A trader's failure; only its display text is observable.
using TraderError = zq_core::domain::GeneralError;

template <class T>
using TraderResult = std::expected<T, TraderError>;

// The parts of the local trader that order handling works on, lent out for the length of one exclusive use
// of the trader.
struct LocalTraderState {
    OrderPools& order_pools;
    TraderState& state;
    std::vector<statistics::Performance>& permutations;
};

// What the exchange told of an order a trader followed (StatefulTrader::follow_order): its end (delivered), that it
// is still open (what it told delivered), or nothing (it does not know the order: it was not placed, or not yet).
enum class FollowedOrder : std::uint8_t { Ended, Open, Unknown };

class RuntimeTrader {
public:
    virtual ~RuntimeTrader() = default;

    // The trader's debug text; never shows a secret.
    virtual void write_debug(std::string& out) const = 0;

    // Feeds one closed candle of one symbol to the trader.
    virtual Awaitable<TraderResult<void>> update(utils::DataRow row, CurrencyPair symbol) = 0;
    // The same update carried out at once, for a trader whose update never waits (the local trader); none for
    // a trader that has to wait (it must then be fed through `update`).
    virtual std::optional<TraderResult<void>> update_now(const utils::DataRow& row, const CurrencyPair& symbol) {
        (void)row;
        (void)symbol;
        return std::nullopt;
    }
    virtual Awaitable<TraderResult<zq_core::domain::OrderResponse>> place_order(OrderRequest request) = 0;
    virtual Awaitable<TraderResult<zq_core::domain::OrderResponse>> cancel_order(
        zq_core::domain::CancelOrderRequest request) = 0;
    // The same two operations carried out at once, for a trader that never waits for them (the local trader).
    // A trader that has to wait refuses: it must be asked through the two above.
    virtual TraderResult<zq_core::domain::OrderResponse> place_order_now(OrderRequest request) {
        (void)request;
        return std::unexpected(TraderError("This trader cannot place an order without waiting"));
    }
    virtual TraderResult<zq_core::domain::OrderResponse> cancel_order_now(zq_core::domain::CancelOrderRequest request) {
        (void)request;
        return std::unexpected(TraderError("This trader cannot cancel an order without waiting"));
    }

    // Each call gives a new receiver of the trader's own channel of that kind, with the events published from
    // then on (trader_events.h): a subscriber that falls behind loses nothing.
    virtual Awaitable<TraderResult<EventReceiver<zq_core::domain::UnifiedOrderUpdate>>> subscribe_order_update() = 0;
    virtual Awaitable<TraderResult<EventReceiver<Trade>>> subscribe_trade() = 0;
    virtual Awaitable<TraderResult<EventReceiver<MarketUpdate>>> subscribe_market_update() = 0;
    virtual Awaitable<TraderResult<EventReceiver<ActiveOrderList>>> subscribe_active_order_interval() = 0;
    // All four kinds in one stream, in publication order, from now on (see trader_events.h); none for a trader
    // that cannot give that order.
    virtual std::optional<platform::async::BroadcastReceiver<TraderEvent>> subscribe_in_order() { return std::nullopt; }
    // The clock a backtest's replay moves (trader/simulator/market_clock.h); none for a trader that keeps no time of
    // its own.
    virtual std::shared_ptr<MarketClock> market_clock() { return nullptr; }

    virtual Awaitable<TraderResult<double>> get_current_available_balance(CurrencyPair symbol) = 0;

    // The symbol's position from the trade history (see position_of); fails for a symbol the trader does not
    // trade.
    virtual TraderResult<Position> position(const CurrencyPair& symbol) const = 0;

    // Ends what the trader keeps open (streams, connections, their threads and tasks) and completes once it is gone;
    // the calls that would need it fail from then on. A trader that keeps no connection (the local trader) has
    // nothing to close and goes on working.
    virtual Awaitable<void> close() { co_return; }
};

class StatefulTrader : public RuntimeTrader {
public:
    virtual const TraderState& state() const = 0;
    virtual TraderState& state_mut() = 0;

    // The local trader's order book and permutations; none for a trader that keeps neither (the exchange
    // trader).
    virtual std::optional<LocalTraderState> local_state() = 0;

    virtual bool is_local() const = 0;

    // The latest close known of a symbol the trader trades; none while none is known (before its first candle).
    virtual std::optional<double> known_price(const CurrencyPair& symbol) const {
        const auto market = state().market.find(symbol);
        if (market == state().market.end() || !market->second.candle) return std::nullopt;
        return market->second.last_price;
    }

    // Whether the trader books the fills of its account's order of these ids: every one for a run's trader; for a
    // copy-trading follower's, only those it placed itself and the exits the exchange made of them (an exit has no
    // client order id: it is known by its exchange id, or by the parent its record names, `exit_of`).
    virtual bool books_order(const std::string& client_order_id, const std::string& exchange_order_id,
                             const std::optional<zq_core::domain::ExchangeExit>& exit_of) const {
        (void)client_order_id;
        (void)exchange_order_id;
        (void)exit_of;
        return true;
    }

    // The orders the trader believes unfinished (open, or being sent), as last delivered or placed: what it expects
    // to still rest on the account. Empty for a trader that keeps no such record (a backtest's).
    virtual std::vector<zq_core::domain::UnifiedOrderUpdate> unfinished_orders() const { return {}; }

    // Asks the exchange what became of the order `order` (by its client order id, or its exchange id) of `symbol`,
    // one whose end the order stream has not told (the stream was down, or the order's placement answer did not
    // read), and delivers what the exchange tells as that order's updates on the trader's order channel, as its
    // stream would have (each once, booked when they are handled). A trader that cannot ask refuses.
    virtual Awaitable<TraderResult<FollowedOrder>> follow_order(zq_core::domain::OrderId order, CurrencyPair symbol) {
        (void)order;
        (void)symbol;
        co_return std::unexpected(TraderError("This trader cannot ask the exchange for an order"));
    }

    // Sends again, as it went out and under the same client order id, the order whose placement's answer did not say
    // what became of it (MaybeSent) and that the exchange, asked since, did not know: an exchange that made the first
    // after all refuses the second as a duplicate of its client order id, so the order is never placed twice. A
    // trader that keeps no such orders refuses.
    virtual Awaitable<TraderResult<zq_core::domain::OrderResponse>> send_again(std::string client_order_id) {
        co_return std::unexpected(TraderError("This trader keeps no order to send again: " + client_order_id));
    }

    // Whether the trader's order stream is behind its account: known to be down, or not yet read after it was (what
    // its pushes of that time would have told is not delivered yet). Never for a trader without an order stream.
    virtual bool order_stream_behind() const { return false; }
    // Whether it is behind because it is down: its connection dropped and has not resumed since (else it is up again,
    // and what it missed is not read yet).
    virtual bool order_stream_down() const { return false; }
    // How many times the order stream's recovery has read what the stream missed while it was down (what its pushes of
    // that time would have told is delivered since). None for a trader without an order stream.
    virtual std::uint64_t order_stream_recoveries() const { return 0; }

    // What changed on the orders of `symbol` since the order stream last delivered, asked over REST as the stream's
    // recovery asks it once the stream is back, and delivered on the trader's order channel as the stream would have
    // (each change once): for one that must not wait for the stream's return to know what its orders did. A query the
    // exchange refuses is asked again on the recovery's schedule only with `ask_again`; without it, once, so that no
    // wait stands in the caller's way (it asks again on its own times). Fails when what changed could not be read. A
    // trader without an order stream has nothing to ask.
    virtual Awaitable<TraderResult<void>> catch_up_orders(CurrencyPair symbol, bool ask_again) {
        (void)symbol;
        (void)ask_again;
        co_return TraderResult<void>{};
    }

    // How many order updates the trader has published on its order channel (EventChannel::published).
    virtual std::uint64_t order_updates_published() const { return 0; }
    // Once `close` has completed: what its order stream received from the exchange and delivered to nobody (an
    // exchange trader's; nothing for the others).
    virtual UndeliveredUpdates undelivered_updates() const { return {}; }

    // Whether the trader is sending the order of `client_order_id`: its placement has not been answered yet.
    virtual bool placing(const std::string& client_order_id) const {
        (void)client_order_id;
        return false;
    }

    // The trader's own handling of an order update: the local trader books, publishes and executes it; the
    // exchange trader verifies it and records its trades. A trader without such handling refuses.
    virtual Awaitable<TraderResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) {
        (void)update;
        co_return std::unexpected(
            TraderError("Failed to handle order update: unable to downcast dyn StatefulTrader to either LocalTrader or "
                        "ExchangeTrader"));
    }
};

}  // namespace kestrelon::trader

// Its enumerator's name ("Ended"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::FollowedOrder> {
    static void write(std::string& out, kestrelon::trader::FollowedOrder value) {
        static constexpr std::string_view names[] = {"Ended", "Open", "Unknown"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};

template <class T>
requires std::derived_from<T, kestrelon::trader::RuntimeTrader>
struct platform::text::Debug<T> {
    static void write(std::string& out, const T& trader) { trader.write_debug(out); }
};
