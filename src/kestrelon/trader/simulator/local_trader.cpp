/*
 * Simulates an exchange account for a backtest: `create` checks the parameters and builds the
 * state, order pools, clock and channels, then each candle passed to `update_now` moves the market
 * and lets the resting orders react. Candles, placed orders, cancels and outside updates share one
 * state, which free functions change through a short-lived `ExecutionContext`. Within a candle the
 * order matters: market data, volume units and closing moment first, then the active-order list,
 * then the executions. Active-order lists are paced by a schedule on the candles' time or by a
 * spawned task on the wall clock, one or the other.
 */
#include "kestrelon/trader/simulator/local_trader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/trader/common.h"
#include "kestrelon/trader/contract_value.h"
#include "kestrelon/trader/active_order_publisher.h"
#include "kestrelon/trader/log_targets.h"
#include "kestrelon/trader/simulator/order_execution.h"
#include "kestrelon/trader/simulator/order_placement.h"
#include "kestrelon/trader/settlement_coin.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/uuid.h"
#include "zq_core/domain/interval.h"
#include "zq_core/utils/lenient_number.h"

namespace kestrelon::trader {

namespace {

using platform::async::BroadcastReceiver;
using platform::async::BroadcastSender;
using platform::async::Executor;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::OrderResponse;
using zq_core::domain::UnifiedOrderUpdate;

}  // namespace

// When the active orders are due on the candles' clock: boundaries every `period` from the first candle's moment.
class ActiveOrderSchedule {
public:
    // `period` none: only the first candle's list (a period beyond the time's range).
    explicit ActiveOrderSchedule(std::optional<UtcTime::duration> period) : period_(period) {}

    // Whether a list is due at `now`; moves on to the next boundary after `now` when it is.
    bool due(UtcTime now) {
        // An earlier moment than the last one restarts the count, so the boundaries run from the
        // new first candle. An equal moment does not restart it, which matters when several
        // symbols close together.
        if (!last_ || now < *last_) {  // the first candle, or the replay started over
            last_ = now;
            next_ = after(now, 1);
            return true;
        }
        last_ = now;
        // `next_` is none when there is no period or the next boundary lies past the time's range;
        // no further list is then due until a restart. This test also guards the use of `*period_`
        // below, since `next_` is set only when a period exists.
        if (!next_ || now < *next_) return false;
        // Boundaries jumped over give one list, not one each, and the grid stays anchored to the
        // first candle. With a 5-minute period and the boundary at 10:05, a candle at 10:17 gives
        // 12 / 5 + 1 = 3 periods, so the next boundary is 10:20. At exactly 10:05 it gives 0 + 1,
        // so 10:10.
        next_ = after(*next_, (now - *next_) / *period_ + 1);
        return true;
    }

private:
    // `from` plus `count` periods; none past the time's range.
    std::optional<UtcTime> after(UtcTime from, UtcTime::rep count) const {
        if (!period_) return std::nullopt;
        const UtcTime::rep step = period_->count();
        const UtcTime::rep room = (UtcTime::max() - from).count();
        // Compares by division because `count * step` could itself overflow. The step must not be
        // zero, which `data_period` sees to by raising the period to at least 1 millisecond or 1
        // minute.
        if (count > room / step) return std::nullopt;
        return from + count * *period_;
    }

    std::optional<UtcTime::duration> period_;
    // The moment of the latest call, due or not: it is what tells a replay that started over from
    // one that moves on.
    std::optional<UtcTime> last_;
    std::optional<UtcTime> next_;
};

namespace {

// The active-order period in the time's own unit; none when it does not fit.
std::optional<UtcTime::duration> data_period(std::uint64_t minutes, std::optional<std::chrono::milliseconds> given) {
    // An explicit period wins over the minutes. Zero or a negative value becomes 1 millisecond, so
    // the schedule has a positive step to divide by.
    if (given) return std::chrono::duration_cast<UtcTime::duration>(std::max(*given, std::chrono::milliseconds(1)));
    using Minutes = std::chrono::duration<UtcTime::rep, std::ratio<60>>;
    // The largest number of whole minutes the time's unit can hold. The comparison is made
    // unsigned and before the cast, as a huge count cast first could turn negative and pass as a
    // small period.
    const auto largest = std::chrono::duration_cast<Minutes>(UtcTime::duration::max()).count();
    if (minutes > static_cast<std::uint64_t>(largest)) return std::nullopt;
    // 0 minutes counts as 1, for the same division in the schedule.
    return Minutes(static_cast<UtcTime::rep>(std::max<std::uint64_t>(minutes, 1)));
}

// Refuses a run whose symbols settle in more than one coin: its one balance, `initial_capital` and records count in
// one coin, so BTC of BTC/USD and ETH of ETH/USD (or USDT of BTC/USDT and BTC of ETH/BTC) would be added together.
TraderResult<void> one_settlement_coin(zq_core::domain::Exchange exchange, const std::vector<std::string>& topics) {
    // A vector rather than a set, so the error names the coins in the order of the topics. On a
    // market settled in the quote, BTC/USDT and ETH/USDT leave one entry, USDT, while BTC/USDT and
    // ETH/BTC leave two and are refused.
    std::vector<std::pair<std::string, CurrencyPair>> coins;  // each coin with its first symbol
    for (const std::string& topic : topics) {
        auto pair = datasource::currency_pair_from_topic(topic);
        if (!pair) return std::unexpected(pair.error());
        std::string coin = settlement_coin(exchange, *pair);
        if (std::ranges::none_of(coins, [&](const auto& known) { return known.first == coin; })) {
            coins.emplace_back(std::move(coin), *pair);
        }
    }
    // No topics at all also pass here: the check is about mixing coins, not about having one.
    if (coins.size() < 2) return {};
    std::string named;
    for (const auto& [coin, symbol] : coins) {
        if (!named.empty()) named += ", ";
        named += platform::text::display(symbol) + " in " + coin;
    }
    return std::unexpected(TraderError("The run's symbols settle in more than one coin (" + named +
                                       "): a backtest keeps one balance, in one coin, which initial_capital and its "
                                       "records count in, so it would add one coin to another. Backtest the "
                                       "symbols of each coin in a run of their own"));
}

}  // namespace

// The parameters the trader is built from, whatever the run mode.
struct Setup {
    zq_core::domain::Exchange exchange;
    std::vector<std::string> candle_topics;
    UtcTime start;
    UtcTime end;
    double initial_capital;
    // In minutes. Each clock limits it in its own way: `data_period` for the candles' time, a
    // clamp for the wall clock.
    std::uint64_t active_order_interval;
    std::string permutation_id;
    bool hedge_mode;
};

// A friend of `LocalTrader`, which lets it fill the private `Channels` and call the private
// constructor. `build` takes its arguments by value because it is a coroutine: they must outlive
// its suspensions while symbols are looked up.
struct LocalTraderBuilder {
    static Awaitable<TraderResult<std::shared_ptr<LocalTrader>>> build(Setup setup, SymbolInfoSource symbols,
                                                                       LocalTraderOptions options);
};

// `order_updates`, `trades` and `active_orders` are built with the `in_order` sender,
// `market_updates` is not. Of the last two members `build` fills just one, by the chosen clock.
// Members are destroyed in reverse order, so the task's handle goes before the senders declared
// above it.
struct LocalTrader::Channels {
    BroadcastSender<TraderEvent> in_order;
    EventSender<UnifiedOrderUpdate> order_updates;
    EventSender<Trade> trades;
    EventChannel<MarketUpdate> market_updates;
    EventSender<ActiveOrderList> active_orders;
    platform::async::TaskHandle active_order_task;        // on the wall clock
    std::optional<ActiveOrderSchedule> active_order_due;  // on the candles' clock
};

// Takes parts that are already checked and consistent with each other; `build` is where that is
// done, so the constructor itself cannot refuse anything.
LocalTrader::LocalTrader(std::unique_ptr<Channels> channels, std::shared_ptr<MarketClock> clock, TraderState state,
                         OrderPools pools, std::vector<statistics::Performance> permutations,
                         std::unordered_map<CurrencyPair, SeenRanges> seen)
    : channels_(std::move(channels)),
      clock_(std::move(clock)),
      state_(std::move(state)),
      order_pools_(std::move(pools)),
      permutations_(std::move(permutations)),
      seen_(std::move(seen)) {}

// Defined here, where `Channels` is a complete type: the `unique_ptr` to it could not be deleted
// from the header, which only declares it.
LocalTrader::~LocalTrader() = default;

Awaitable<TraderResult<std::shared_ptr<LocalTrader>>> LocalTrader::create(records::BacktestStrategyParams params,
                                                                          SymbolInfoSource symbols,
                                                                          LocalTraderOptions options) {
    Setup setup{params.exchange,
                std::move(params.candle_topics),
                params.start_date,
                params.end_date,
                params.initial_capital,
                params.active_order_interval,
                std::move(params.permutation_id),
                params.hedge_mode};
    // The performance record is created under this id, so an empty one gets a fixed name.
    if (setup.permutation_id.empty()) setup.permutation_id = "default_permutation";
    auto built = co_await LocalTraderBuilder::build(std::move(setup), std::move(symbols), options);
    co_return built;
}

// Refuses whatever the arguments hold, which is why they are unnamed.
Awaitable<TraderResult<std::shared_ptr<LocalTrader>>> LocalTrader::create(records::LiveStrategyParams, SymbolInfoSource,
                                                                          LocalTraderOptions) {
    co_return std::unexpected(TraderError("Backtest must have start_date"));
}

Awaitable<TraderResult<std::shared_ptr<LocalTrader>>> LocalTraderBuilder::build(Setup setup, SymbolInfoSource symbols,
                                                                                LocalTraderOptions options) {
    // A spot account holds coins: it sells what it holds and has no short leg.
    if (setup.hedge_mode && zq_core::domain::is_spot(setup.exchange)) {
        co_return std::unexpected(TraderError(
            "hedge_mode=True is refused on " + std::string(zq_core::domain::exchange_written(setup.exchange)) +
            ": a spot account holds coins and sells only what it holds, so it has no short leg to hedge with; run it "
            "with hedge_mode=False"));
    }
    // Checked before the loop below, so a run that is refused does not wait for any symbol lookup.
    if (auto coins = one_settlement_coin(setup.exchange, setup.candle_topics); !coins) {
        co_return std::unexpected(coins.error());
    }
    TraderState state;
    state.bot_id = platform::text::Uuid::new_v4();
    state.exchange = setup.exchange;
    state.initial_capital = setup.initial_capital;
    state.hedge_mode = setup.hedge_mode;
    // The balance series starts with one point at the start date. `get_current_available_balance`
    // reads the last point and reports an error when there is none.
    state.available_balances.push_back(ValueWithTime{setup.initial_capital, setup.start});
    set_balance(state, setup.initial_capital);

    OrderPools pools;
    // The finest interval of each symbol, which the clock is built with.
    MarketClock::ShortestIntervals shortest;
    std::unordered_map<CurrencyPair, std::vector<zq_core::domain::Interval>> intervals;
    // Becomes true when one symbol has candles of different lengths. Two symbols with one interval
    // each, even different ones, leave it false, as does a repeated topic.
    bool mixed_lengths = false;
    for (const std::string& topic : setup.candle_topics) {
        auto pair = datasource::currency_pair_from_topic(topic);
        if (!pair) co_return std::unexpected(pair.error());
        const CurrencyPair symbol = *pair;
        auto interval = datasource::interval_from_topic(topic);
        if (!interval) co_return std::unexpected(interval.error());
        intervals[symbol].push_back(*interval);
        // Keeps the shorter interval whatever the order of the topics. With 5 minutes first and 1
        // minute second, `added` is false, the lengths differ, so `mixed_lengths` turns true and
        // the entry becomes 1 minute.
        if (auto [known, added] = shortest.try_emplace(symbol, *interval); !added) {
            const auto length = zq_core::domain::interval_length(*interval);
            const auto known_length = zq_core::domain::interval_length(known->second);
            mixed_lengths = mixed_lengths || known_length != length;
            if (length < known_length) known->second = *interval;
        }
        // Looks the symbol up in the vector itself, so the symbols keep the order of their first
        // topics and each stands there once.
        if (std::find(state.symbols.begin(), state.symbols.end(), symbol) == state.symbols.end()) {
            state.symbols.push_back(symbol);
        }
        // No candle yet, zero numbers and the start date as the moment. `try_emplace`, here and
        // below, leaves the first entry alone when a second interval of the same symbol comes
        // along.
        state.market.try_emplace(symbol, MarketData{std::nullopt, 0.0, 0.0, setup.start});
        auto lookup = symbols(symbol);
        auto info = co_await std::move(lookup);
        if (!info) co_return std::unexpected(info.error());
        state.trades.try_emplace(symbol, entry_average(state.exchange));
        state.symbol_info.try_emplace(symbol, std::move(*info));
        pools.try_emplace(symbol);
    }

    auto record = statistics::Performance::create(setup.permutation_id, std::nullopt, setup.candle_topics, setup.start,
                                                  setup.end, setup.initial_capital);
    if (!record) co_return std::unexpected(record.error());
    std::vector<statistics::Performance> permutations;
    permutations.push_back(std::move(*record));

    const Executor executor = co_await boost::asio::this_coro::executor;
    const std::size_t capacity = options.channel_capacity;
    // Only the sender is kept. Receivers come from the subscribe methods, so none exists until
    // somebody asks for one.
    auto in_order = platform::async::broadcast<TraderEvent>(capacity).first;
    auto channels = std::make_unique<LocalTrader::Channels>(
        LocalTrader::Channels{in_order,
                              EventSender<UnifiedOrderUpdate>(capacity, in_order),
                              EventSender<Trade>(capacity, in_order),
                              EventChannel<MarketUpdate>(capacity),
                              EventSender<ActiveOrderList>(capacity, in_order),
                              {},
                              {}});
    // Without a choice in the options the candles' time paces the lists. The schedule is set even
    // when `data_period` gives none; it then yields a list for the first candle and for each
    // restart.
    if (options.active_order_clock.value_or(ActiveOrderClock::Data) == ActiveOrderClock::Data) {
        channels->active_order_due.emplace(data_period(setup.active_order_interval, options.active_order_period));
    } else {
        // The clamp keeps the minutes at 1 or more and within the records' limit before they
        // become a signed duration. A period given in the options is taken as it is.
        const auto period = options.active_order_period.value_or(std::chrono::minutes(
            std::clamp<std::uint64_t>(setup.active_order_interval, 1, records::kLongestActiveOrderInterval)));
        // Started before the trader object exists, so it is handed the active-order list and its
        // sender rather than the trader. The handle is stored in `channels`, which ties the task's
        // life to the trader's.
        channels->active_order_task = platform::async::spawn_owned(
            executor,
            publish_active_orders(period, state.active_orders, channels->active_orders, local_trader_log_target),
            "local trader active orders");
    }

    // Only symbols with an interval other than their finest get an entry; for the rest
    // `update_now` finds nothing and records no ranges. This loop has to run before `shortest` is
    // moved into the clock.
    std::unordered_map<CurrencyPair, SeenRanges> seen;
    for (const auto& [symbol, its] : intervals) {
        const auto finest = shortest.at(symbol);
        if (std::any_of(its.begin(), its.end(), [&](auto interval) { return interval != finest; })) {
            seen.emplace(symbol, SeenRanges(its));
        }
    }
    auto clock = std::make_shared<MarketClock>(setup.start, std::move(shortest), mixed_lengths);
    // A plain `new` because the constructor is private: `make_shared` would call it from outside
    // the friend and not compile.
    co_return std::shared_ptr<LocalTrader>(new LocalTrader(std::move(channels), std::move(clock), std::move(state),
                                                           std::move(pools), std::move(permutations), std::move(seen)));
}

// Channels show as fixed text and the performance records as a count, while the state and the
// order pools are written out in full. The field names are part of the text and differ from the
// members' names.
void LocalTrader::write_debug(std::string& out) const {
    using platform::text::Verbatim;
    platform::text::DebugStruct(out, "LocalTrader")
        .field("order_update_tx", Verbatim{"Sender { .. }"})
        .field("trade_tx", Verbatim{"Sender { .. }"})
        .field("market_update_tx", Verbatim{"Sender { .. }"})
        .field("active_order_interval_tx", Verbatim{"Sender { .. }"})
        .field("state", state_)
        .field("order_pools", order_pools_)
        .field("permutations", Verbatim{std::to_string(permutations_.size()) + " permutation(s)"})
        .finish();
}

Awaitable<TraderResult<void>> LocalTrader::update(utils::DataRow row, CurrencyPair symbol) {
    // The optional is dereferenced unchecked because this class's `update_now` gives a result on
    // each of its paths. A new path returning none would make this undefined behaviour.
    co_return *update_now(row, symbol);
}

// Made anew for each operation, over the trader's own state, senders and clock. `local_state`
// always returns a value in this class, so it needs no check.
ExecutionContext LocalTrader::execution_context() {
    return ExecutionContext{*local_state(), channels_->order_updates, channels_->trades, *clock_};
}

namespace {

// Rounds down to whole milliseconds, so 1.9 ms gives 1. Moments before 1970 give 0, as a negative
// count cast to unsigned would become an enormous one and upset the ranges' order.
std::uint64_t millis_of(UtcTime time) {
    const auto count = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

// The low and the high of a candle row; none when either does not read (the candle's pass says why).
std::optional<PriceReach> reach_of(const utils::DataRow& row) {
    const auto low = row.find("low");
    const auto high = row.find("high");
    // A missing or unreadable price gives none rather than an error, and the callers then leave
    // the candle out of the seen ranges.
    if (low == row.end() || high == row.end()) return std::nullopt;
    const auto low_value = zq_core::utils::parse_float_text(low->second);
    const auto high_value = zq_core::utils::parse_float_text(high->second);
    if (!low_value || !high_value) return std::nullopt;
    return PriceReach{*low_value, *high_value};
}

// The snapshot's volume in the unit the symbol's orders count (ContractValue::traded_quantity): what its fills draw
// on. An inverse candle's "turnover" counts where it reads as a finite number not below 0.
void count_in_order_units(MarketData& market, const ContractValue& contract) {
    // Contracts that are not inverse keep the volume as it was read.
    if (!contract.inverse || !market.candle) return;
    std::optional<double> turnover;
    if (const auto found = market.candle->find("turnover"); found != market.candle->end()) {
        const auto value = zq_core::utils::parse_float_text(found->second);
        // NaN, infinity and negative numbers leave `turnover` none, the same as a missing column.
        if (value && std::isfinite(*value) && *value >= 0.0) turnover = *value;
    }
    // Overwrites the volume it reads, so it must run once per snapshot: a second run would convert
    // an already converted number. `volume_left` is set after it, so that fills draw on the
    // converted volume.
    market.last_volume = contract.traded_quantity(market.last_volume, market.last_price, turnover);
    market.volume_left = market.last_volume;
}

}  // namespace

// A candle takes one of two ways. One that is behind the market brings only its unseen range and
// its close, and returns early; any other replaces the symbol's market data and then executes its
// orders. The first error ends the candle, and what was done before it stays done.
std::optional<TraderResult<void>> LocalTrader::update_now(const utils::DataRow& row, const CurrencyPair& symbol) {
    // Most runs have one interval per symbol, and nothing to look up.
    SeenRanges* const seen = seen_.empty() ? nullptr : [&]() -> SeenRanges* {
        const auto found = seen_.find(symbol);
        return found == seen_.end() ? nullptr : &found->second;
    }();
    // A coarser candle whose range the market's finer candles have traded through in part: the part they did not
    // reach, and its close.
    if (clock_->mixed_lengths()) {
        // Both lookups must succeed before the entries are used. A symbol the trader does not know
        // falls through to `update_state`, whose error is passed on.
        const auto market_entry = state_.market.find(symbol);
        const auto trades = state_.trades.find(symbol);
        if (market_entry != state_.market.end() && trades != state_.trades.end() &&
            behind_market(market_entry->second, row, *clock_)) {
            // The clock's present moment stands for the candle's close here. `candle_closed` is
            // called only on the ordinary way below, so this branch does not report a close to the
            // clock.
            const UtcTime now = clock_->now();
            publish_active_orders_if_due(now);
            auto read = MarketData::from_candle(row);
            if (!read) return std::unexpected(TraderError("failed to update: " + read.error().message()));
            // Before the unseen part is handled, as fills there draw on the converted volume too.
            count_in_order_units(*read, contract_of(state_, symbol));
            const std::uint64_t began = millis_of(read->current_time);
            if (seen != nullptr) {
                // If the 1-minute candles between 10:00 and 10:05 traded from 99 to 103 and the
                // 5-minute candle reads 98 to 103, what is left for the orders is the stretch from
                // 99 down to 98. When no finer range is known inside the span, no orders react and
                // only the close is considered.
                if (const auto reached = seen->inside(began, millis_of(now))) {
                    ExecutionContext context = execution_context();
                    if (auto acted = handle_unseen_part(context, symbol, *read, *reached); !acted) return acted;
                }
                // Must follow the `inside` query: added earlier, the candle's own range would
                // count as already reached and nothing would be left unseen. It is recorded for
                // still coarser candles, such as a 15-minute one over this 5-minute one.
                if (const auto reach = reach_of(row)) seen->add(began, millis_of(now), reach->low, reach->high);
            }
            // Last, because it moves the snapshot away, which the steps above still read.
            take_later_close(market_entry->second, std::move(*read), trades->second.trades(), now);
            return TraderResult<void>{};
        }
    }
    // On failure nothing below happens: no range is recorded, no list is sent and no order
    // executes.
    if (auto updated = update_state(state_, row, symbol); !updated) return updated;
    MarketData& market = state_.market.at(symbol);
    count_in_order_units(market, contract_of(state_, symbol));
    // Set before the range is recorded and the schedule is asked, as both use the closing moment,
    // not the candle's start.
    market.closed_at = clock_->candle_closed(symbol, market.current_time);
    if (seen != nullptr) {
        if (const auto reach = reach_of(*market.candle)) {
            seen->add(millis_of(market.current_time), millis_of(market.closed_at), reach->low, reach->high);
        }
    }
    // Ahead of the execution, so the list shows the orders as they stood when the candle arrived,
    // including those it is about to fill.
    publish_active_orders_if_due(market.closed_at);
    ExecutionContext context = execution_context();
    return handle_order_execution(context, symbol);
}

void LocalTrader::publish_active_orders_if_due(UtcTime moment) {
    auto& schedule = channels_->active_order_due;
    // `due` is asked before the receivers are counted, so the schedule moves on even when nobody
    // listens. With boundaries at 10:05 and 10:10, someone who subscribes at 10:07 gets the 10:10
    // list, not a late one for 10:05. On the wall clock there is no schedule and this returns at
    // once.
    if (!schedule || !schedule->due(moment) || channels_->active_orders.receiver_count() == 0) return;
    // A failed send is logged and goes no further: the candle's orders must still execute.
    if (auto sent = channels_->active_orders.send(state_.active_orders->snapshot()); !sent) {
        KN_LOG_ERROR(local_trader_log_target, "Failed to forward active orders: {}", sent.error().display());
    }
}

TraderResult<OrderResponse> LocalTrader::place_order_now(OrderRequest request) {
    ExecutionContext context = execution_context();
    // The `trader::` qualifier is needed: inside the class the bare name finds the member and
    // hides the free function. The same holds for cancelling, the known price and outside order
    // updates.
    return trader::place_order(context, std::move(request));
}

TraderResult<OrderResponse> LocalTrader::cancel_order_now(CancelOrderRequest request) {
    ExecutionContext context = execution_context();
    return trader::cancel_order(context, request);
}

// The awaitable forms of placing and cancelling wait for nothing themselves; they wrap the
// immediate ones, so both ways of calling give the same result and events.
Awaitable<TraderResult<OrderResponse>> LocalTrader::place_order(OrderRequest request) {
    co_return place_order_now(std::move(request));
}

Awaitable<TraderResult<OrderResponse>> LocalTrader::cancel_order(CancelOrderRequest request) {
    co_return cancel_order_now(std::move(request));
}

Awaitable<TraderResult<EventReceiver<UnifiedOrderUpdate>>> LocalTrader::subscribe_order_update() {
    co_return channels_->order_updates.subscribe();
}

Awaitable<TraderResult<EventReceiver<Trade>>> LocalTrader::subscribe_trade() {
    co_return channels_->trades.subscribe();
}

Awaitable<TraderResult<EventReceiver<MarketUpdate>>> LocalTrader::subscribe_market_update() {
    co_return channels_->market_updates.subscribe();
}

Awaitable<TraderResult<EventReceiver<ActiveOrderList>>> LocalTrader::subscribe_active_order_interval() {
    co_return channels_->active_orders.subscribe();
}

// One sequence across event types, which separate receivers cannot give: with those, the order
// between a trade and an order update is lost. Market updates have no part in it, as their channel
// is built without this sender.
std::optional<BroadcastReceiver<TraderEvent>> LocalTrader::subscribe_in_order() {
    return channels_->in_order.subscribe();
}

Awaitable<TraderResult<double>> LocalTrader::get_current_available_balance(CurrencyPair) {
    // `build` puts the first point in, so this is met only if the series was emptied since, for
    // instance through `state_mut`.
    if (state_.available_balances.empty()) {
        co_return std::unexpected(TraderError("Get current available balance must be called after `init`"));
    }
    co_return state_.available_balances.back().value;
}

TraderResult<Position> LocalTrader::position(const CurrencyPair& symbol) const { return position_of(state_, symbol); }

std::optional<double> LocalTrader::known_price(const CurrencyPair& symbol) const {
    return trader::known_price(state_, *clock_, symbol);
}

// Works on the same pools, state and senders as the orders placed here, so the caller must hold
// the trader alone for this as well.
Awaitable<TraderResult<void>> LocalTrader::handle_order_update(UnifiedOrderUpdate update) {
    ExecutionContext context = execution_context();
    co_return trader::handle_order_update(context, std::move(update));
}

}  // namespace kestrelon::trader
