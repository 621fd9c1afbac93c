/*
 * Turns order parameters into requests, hands them to the trader and does the bookkeeping that
 * depends on the answer. A request builder runs first and returns an error before the trader is
 * called; the matching coroutine then awaits `place_order`. One level up, opening, ordering and
 * closing each run a first step that logs or plans, await the strategy's own order operation, and
 * end with a step that needs the answer. Those first and last steps are plain functions, so a
 * caller that does not await can run the same sequence around its own placement. Market data,
 * trades, tick rules and active orders live in the trader's state and are looked up on each call;
 * nothing is cached here.
 */
#include "kestrelon/strategy/common.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kestrelon/trader/simulator/order_pool.h"
#include "kestrelon/trader/trader_state.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/domain/symbol_steps.h"

namespace kestrelon::strategy::common {

namespace {

constexpr std::string_view log_target = "kestrelon::strategy::common";

using zq_core::domain::OrderRequest;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

StrategyError failure(std::string_view text) { return StrategyError(std::string(text)); }

// The symbol's last price, or the failure text when the trader has no market data for it.
std::expected<double, StrategyError> last_price(const Strategy& strategy, const CurrencyPair& symbol) {
    // Only a symbol missing from the market map fails here. The stored `last_price` is passed on
    // as it stands, with no test of whether a price is known yet, which is what separates this
    // from `known_price`.
    const auto& market = strategy.trader().state().market;
    const auto found = market.find(symbol);
    if (found == market.end()) {
        return std::unexpected(failure(std::string("Market data not initialized in startup for symbol ") +
                                       platform::text::display(symbol)));
    }
    return found->second.last_price;
}

// The one place where the three request builders fill in a request. It checks nothing, so the
// checks of the order kind must have passed before. The client order id stays empty here; later
// bookkeeping takes the id from the trader's response instead.
OrderRequest make_request(const Strategy& strategy, const OrderParams& params, OrderType type, double price,
                          zq_core::domain::ExtraParams extra) {
    OrderRequest request;
    request.currency_pair = params.symbol;
    request.side = params.side;
    request.order_type = type;
    request.time_in_force = TimeInForce::GTC;
    request.quantity = params.quantity;
    request.client_order_id = std::nullopt;
    request.price = price;
    request.reduce_only = params.reduce;
    request.post_only = false;
    request.hedge_mode = strategy.trader().state().hedge_mode;
    request.extra_params = std::move(extra);
    return request;
}

// A price as it goes out: cut to the symbol's tick, as both traders cut it before booking or sending it. As given
// while the symbol's rules are unknown, or when the cut leaves nothing of it (the trader refuses that price itself).
double as_sent(const Strategy& strategy, const CurrencyPair& symbol, double price) {
    const auto& rules = strategy.trader().state().symbol_info;
    const auto info = rules.find(symbol);
    // NaN and infinities are returned before the cut is tried, so callers can still get a
    // non-finite value back and must compare with that in mind.
    if (info == rules.end() || !std::isfinite(price)) return price;
    const auto cut = zq_core::domain::cut_to_tick(price, info->second);
    // With a tick of 0.5, a price of 0.2 is cut to 0, so 0.2 is returned unchanged; 100.2 comes
    // back as 100.
    return cut && *cut > 0.0 ? *cut : price;
}

// An exit placed with an entry must lie beyond the entry's price, as the exchange requires: a take-profit in the
// position's favour (a Buy's above, a Sell's below), a stop-loss against it. Both are compared as they go out (cut to
// the tick), so the cut cannot put an exit on its entry. `entry` is the limit price of a limit entry and the current
// price of a market one (none while no price is known: nothing to compare).
std::optional<StrategyError> wrong_side_exit(const Strategy& strategy, const OrderParams& params,
                                             std::optional<double> entry, std::string_view entry_kind,
                                             std::optional<double> take_profit, std::optional<double> stop_loss) {
    // Without an entry price both exits pass unchecked. That happens for a market entry whose
    // symbol has no known price yet; a limit entry brings its own price.
    if (!entry) return std::nullopt;
    const double entry_sent = as_sent(strategy, params.symbol, *entry);
    const bool buy = params.side == OrderSide::Buy;
    // `above` states the side on which the exit should have been: `buy` for a take-profit, `!buy`
    // for a stop-loss. The given price is added to the message when the cut changed it, so the
    // reader can recognise the number that was passed in.
    const auto refused = [&](std::string_view exit, double given, double sent, bool above) {
        const std::string cut = sent == given ? std::string() : fmt::format(" ({} cut to the tick)", price_text(given));
        return failure(fmt::format("{} {}{} of a {} must be {} its entry price {} ({})", exit, price_text(sent), cut,
                                   zq_core::domain::name(params.side), above ? "above" : "below",
                                   price_text(entry_sent), entry_kind));
    };
    if (take_profit) {
        const double sent = as_sent(strategy, params.symbol, *take_profit);
        // Written as a negated comparison so that NaN is refused along with a price on the wrong
        // side or equal to the entry. For a Buy at 100 with a tick of 0.5, a take-profit of 100.2
        // goes out as 100, and since 100 > 100 is false it is refused. The take-profit is tested
        // before the stop-loss, so when both are wrong the message names the take-profit.
        if (!(buy ? sent > entry_sent : sent < entry_sent)) return refused("take-profit", *take_profit, sent, buy);
    }
    if (stop_loss) {
        const double sent = as_sent(strategy, params.symbol, *stop_loss);
        if (!(buy ? sent < entry_sent : sent > entry_sent)) return refused("stop-loss", *stop_loss, sent, !buy);
    }
    return std::nullopt;
}

// Records an order that the trader has accepted, under the client order id of its response. It
// must run after the answer, because the request was built without an id. The quantity recorded is
// the one asked for, not the one filled so far.
void record_active_order(Strategy& strategy, const OrderParams& params, std::optional<double> take_profit,
                         std::optional<double> stop_loss, const OrderResponse& response) {
    strategy.trader_mut().state_mut().active_orders->push(trader::ActiveOrder::create(
        params.quantity, take_profit, stop_loss, params.side, response.client_order_id.to_string()));
}

}  // namespace

std::string price_text(double value) { return platform::text::float_display(value); }

zq_core::domain::ExtraParams order_extra_params(const OrderParams& params, std::optional<double> take_profit,
                                                std::optional<double> stop_loss) {
    zq_core::domain::ExtraParams extra;
    if (params.market_price) extra.emplace("market_price", price_text(*params.market_price));
    if (take_profit) {
        extra.emplace("takeProfit", price_text(*take_profit));
        extra.emplace("tpslMode", "partial");
    }
    if (stop_loss) {
        extra.emplace("stopLoss", price_text(*stop_loss));
        extra.emplace("tpslMode", "partial");  // kept once when the take-profit put it there
    }
    return extra;
}

// The order kind is checked first, then the exits, then the price. The exits are compared with
// `known_price`, which may have no value, while the price of the request comes from `last_price`,
// whose absence is an error on the local trader.
StrategyResult<OrderRequest> market_order_request(const Strategy& strategy, const OrderParams& params,
                                                  std::optional<double> take_profit, std::optional<double> stop_loss) {
    if (params.limit) return std::unexpected(failure(market_with_limit));
    if (params.stop) return std::unexpected(failure(market_with_stop));
    if (take_profit || stop_loss) {
        const auto current = strategy.trader().known_price(params.symbol);
        if (auto wrong = wrong_side_exit(strategy, params, current, "the current price", take_profit, stop_loss)) {
            return std::unexpected(std::move(*wrong));
        }
    }

    auto extra = order_extra_params(params, take_profit, stop_loss);
    // Stays 0.0 for a trader that is not local, so there a symbol without market data is not
    // refused at this point. The local trader needs a real price on the request and fails here
    // without one.
    double price = 0.0;
    if (strategy.trader().is_local()) {
        auto last = last_price(strategy, params.symbol);
        if (!last) return std::unexpected(last.error());
        price = *last;
    }
    return make_request(strategy, params, OrderType::market(), price, std::move(extra));
}

StrategyResult<OrderRequest> limit_order_request(const Strategy& strategy, const OrderParams& params,
                                                 std::optional<double> take_profit, std::optional<double> stop_loss) {
    if (!params.limit) return std::unexpected(failure(limit_without_limit));
    if (params.stop) return std::unexpected(failure(limit_with_stop));
    // The limit price itself is the entry to compare with, so this builder reads no market data
    // and can build a request before the symbol has a price.
    if (auto wrong = wrong_side_exit(strategy, params, params.limit, "its limit price", take_profit, stop_loss)) {
        return std::unexpected(std::move(*wrong));
    }

    auto extra = order_extra_params(params, take_profit, stop_loss);
    return make_request(strategy, params, OrderType::limit(), *params.limit, std::move(extra));
}

StrategyResult<OrderRequest> stop_order_request(const Strategy& strategy, const OrderParams& params) {
    if (!params.stop) return std::unexpected(failure(stop_without_stop));

    zq_core::domain::ExtraParams extra;
    if (params.market_price) extra.emplace("market_price", price_text(*params.market_price));
    extra.emplace("stop_price", price_text(params.stop->trigger_price));

    // Looked up before the order type is chosen, so a symbol without market data is refused even
    // for a stop-limit order, which does not use the last price.
    auto last = last_price(strategy, params.symbol);
    if (!last) return std::unexpected(last.error());

    const auto& stop = *params.stop;
    // The limit price decides both the type and the price. With a trigger of 110 and a limit of
    // 111 this is a stop-limit order priced at 111; with no limit and a last price of 105 it is a
    // stop-market order priced at 105. The trigger travels in the type and again as "stop_price"
    // in the extra parameters.
    const OrderType type = params.limit ? OrderType::stop_limit(stop.trigger_direction, stop.trigger_price)
                                        : OrderType::stop_market(stop.trigger_direction, stop.trigger_price);
    const double price = params.limit.value_or(*last);
    return make_request(strategy, params, type, price, std::move(extra));
}

// The parameters are taken by value so that they outlive a suspension; `strategy` is a reference
// and must stay alive until the coroutine ends. A request that fails its checks ends the call
// before the trader sees anything. The limit and stop versions work the same way.
Awaitable<StrategyResult<OrderResponse>> market_order(Strategy& strategy, OrderParams params,
                                                      std::optional<double> take_profit,
                                                      std::optional<double> stop_loss) {
    auto request = market_order_request(strategy, params, take_profit, stop_loss);
    if (!request) co_return std::unexpected(request.error());
    co_return co_await strategy.trader_mut().place_order(std::move(*request));
}

Awaitable<StrategyResult<OrderResponse>> limit_order(Strategy& strategy, OrderParams params,
                                                     std::optional<double> take_profit,
                                                     std::optional<double> stop_loss) {
    auto request = limit_order_request(strategy, params, take_profit, stop_loss);
    if (!request) co_return std::unexpected(request.error());
    co_return co_await strategy.trader_mut().place_order(std::move(*request));
}

Awaitable<StrategyResult<OrderResponse>> stop_order(Strategy& strategy, OrderParams params) {
    auto request = stop_order_request(strategy, params);
    if (!request) co_return std::unexpected(request.error());
    co_return co_await strategy.trader_mut().place_order(std::move(*request));
}

std::string unknown_price_failure(std::string_view text, const CurrencyPair& symbol) {
    return std::string(text) + " (" + platform::text::display(symbol) + ")";
}

std::string untraded_symbol_text(const CurrencyPair& symbol) {
    return "This run does not trade " + platform::text::display(symbol) +
           ": only the symbols of its candle topics have a price.";
}

// Separates two reasons for having no price. A symbol outside the market map is logged as an error
// on each call, while a symbol that is merely waiting for its first price goes on to
// `known_price`, which logs it once. In both cases the value is 0.0, so a caller has to look at
// the failure before using the number.
Answer<double> get_current_price(const Strategy& strategy, const CurrencyPair& symbol, UnpricedSaid& said) {
    const auto& market = strategy.trader().state().market;
    const auto found = market.find(symbol);
    if (found == market.end()) {
        std::string failure = untraded_symbol_text(symbol);
        KN_LOG_ERROR(log_target, "{}", failure);
        return Answer<double>{0.0, std::move(failure)};
    }
    return known_price(strategy, symbol, said);
}

Answer<double> known_price(const Strategy& strategy, const CurrencyPair& symbol, UnpricedSaid& said) {
    if (const auto price = strategy.trader().known_price(symbol)) return Answer<double>{*price, std::nullopt};
    std::string failure =
        "No price of " + platform::text::display(symbol) + " is known yet: none of its candles has closed";
    // The strategy is told by the exception it gets, and may well expect it (in `on_init`): as an order's refusal
    // is, it is no ERROR of the run; one it does not catch is its handler's.
    if (said.insert(symbol).second) KN_LOG_INFO(log_target, "{}", failure);
    return Answer<double>{0.0, std::move(failure)};
}

Awaitable<StrategyResult<double>> get_current_available_balance(Strategy& strategy, CurrencyPair symbol) {
    const auto& symbols = strategy.trader().state().symbols;
    // Checked against the trader's list of symbols, not the market map, so a listed symbol passes
    // even while it has no price.
    if (std::ranges::find(symbols, symbol) == symbols.end()) {
        StrategyError error(trader::not_built_with("Balance", symbol));
        KN_LOG_ERROR(log_target, "{}", error.message());
        co_return std::unexpected(std::move(error));
    }
    co_return co_await strategy.trader_mut().get_current_available_balance(std::move(symbol));
}

OrderParams begin_open(CurrencyPair symbol, OrderSide side, double quantity, std::optional<double> limit,
                       std::optional<double> take_profit, std::optional<double> stop_loss) {
    // Neither a stop nor the reduce flag is set, since this order is meant to add to a position.
    // The exits have no place in these parameters, so callers must pass the same take-profit and
    // stop-loss on to the order operation and to `finish_open`.
    OrderParams params{side, quantity, limit, std::nullopt, false, std::move(symbol), std::nullopt};
    KN_LOG_INFO(log_target, "Doing strategy.open with params {} and tp {} / sl {}", platform::text::debug_arg(params),
                platform::text::debug_arg(take_profit), platform::text::debug_arg(stop_loss));
    return params;
}

void finish_open(Strategy& strategy, const OrderParams& params, std::optional<double> take_profit,
                 std::optional<double> stop_loss, const StrategyResult<OrderResponse>& response) {
    // A refused entry leaves no record, and neither does a market entry, even an accepted one with
    // exits.
    if (response && params.limit) record_active_order(strategy, params, take_profit, stop_loss, *response);
}

Awaitable<StrategyResult<OrderResponse>> open(Strategy& strategy, CurrencyPair symbol, OrderSide side, double quantity,
                                              std::optional<double> limit, std::optional<double> take_profit,
                                              std::optional<double> stop_loss) {
    const OrderParams params = begin_open(std::move(symbol), side, quantity, limit, take_profit, stop_loss);
    // Goes through the strategy's member function, not the free function of the same name here, so
    // an override decides what happens to the exits. The market branch returns directly because
    // `finish_open` would record nothing for it.
    if (!params.limit) co_return co_await strategy.market_order(params, take_profit, stop_loss);

    auto response = co_await strategy.limit_order(params, take_profit, stop_loss);
    finish_open(strategy, params, take_profit, stop_loss, response);
    co_return response;
}

// The stop is tested first because parameters may hold a stop and a limit together: those are a
// stop-limit order and must take the Stop route. Tested in the other order, they would reach the
// limit builder, which refuses a stop.
OrderRoute begin_order(const OrderParams& params) {
    KN_LOG_INFO(log_target, "Doing strategy.order with params {}", platform::text::debug_arg(params));
    if (params.stop) return OrderRoute::Stop;
    if (!params.limit) return OrderRoute::Market;
    return OrderRoute::Limit;
}

void finish_order(Strategy& strategy, const OrderParams& params, const StrategyResult<OrderResponse>& response) {
    // Repeats the conditions of the Limit route instead of receiving the route, so it can be
    // called after an order of another kind and does nothing then. The stop test matters: a
    // stop-limit order has a limit price too and would otherwise be recorded.
    if (response && params.limit && !params.stop && !params.reduce) {
        record_active_order(strategy, params, std::nullopt, std::nullopt, *response);
    }
}

Awaitable<StrategyResult<OrderResponse>> order(Strategy& strategy, OrderParams params) {
    StrategyResult<OrderResponse> response;
    switch (begin_order(params)) {
        case OrderRoute::Stop: co_return co_await strategy.stop_order(params);
        case OrderRoute::Market: co_return co_await strategy.market_order(params, std::nullopt, std::nullopt);
        case OrderRoute::Limit: response = co_await strategy.limit_order(params, std::nullopt, std::nullopt); break;
    }
    finish_order(strategy, params, response);
    co_return response;
}

// Works out the closing order without sending it. There are three outcomes: an error, an empty
// success when nothing can be closed, and a plan. Callers must tell the last two apart before
// reading the plan.
StrategyResult<std::optional<Closing>> plan_close(const Strategy& strategy, OrderSide side, double quantity,
                                                  const CurrencyPair& symbol, Closer closer) {
    const auto& trades = strategy.trader().state().trades;
    const auto history = trades.find(symbol);
    if (history == trades.end()) {
        // An exchange trader refuses it before sending, as it refuses an order or a cancel of such a symbol.
        StrategyError error(strategy.trader().is_local()
                                ? trader::unrecognized_symbol(trader::Unrecognized::TradesFromState, symbol)
                                : trader::not_built_with("Close", symbol));
        KN_LOG_ERROR(log_target, "{}", error.message());
        return std::unexpected(std::move(error));
    }
    const bool hedge = strategy.trader().state().hedge_mode;
    auto condensed = history->second.condensed(hedge);
    if (!condensed) return std::unexpected(condensed.error());

    // Logs at the level that suits the closer and returns an empty plan as a success, so a close
    // without a position does not look like a failed order.
    const auto nothing_to_close = [closer] {
        if (closer.follower) {
            KN_LOG_INFO(log_target, "{}{}", closer.prefix, no_position_to_close);
        } else {
            KN_LOG_ERROR(log_target, "{}{}", closer.prefix, no_position_to_close);
        }
        return std::optional<Closing>{};
    };
    // Two layers are tested: the condensed history may hold no value at all, or a value without
    // records. Past this line there is at least one record, which `front()` below relies on.
    if (!*condensed || (*condensed)->empty()) return nothing_to_close();
    const auto& records = **condensed;

    Closing closing{
        OrderParams{zq_core::domain::opposite(side), quantity, std::nullopt, std::nullopt, true, symbol, std::nullopt},
        false};

    // With two records the first is read as the long leg and the second as the short one, and
    // `side` picks between them. The leg is tested for zero only; the quantity asked for is not
    // compared with it, and `ends_position` stays false. With a single record the net branch below
    // decides, in hedge mode as well.
    if (hedge && records.size() >= 2) {
        const double leg = side == OrderSide::Buy ? records[0].quantity : records[1].quantity;
        if (leg == 0.0) return nothing_to_close();
    } else {
        // The net position is on one side only: `side` names the one to close (Buy a long, Sell a short).
        const double net = records.front().quantity;
        // A call for Sell while the net position is a long of 2 closes nothing. Without the side
        // test, the opposite order would be a Buy against a position that is already long.
        if (net == 0.0 || records.front().side != side) return nothing_to_close();
        // Asked for at least what is held, the order closes all of it (reduce-only, it opens nothing).
        closing.ends_position = strategy.trader().is_local() && quantity >= net;
    }
    if (strategy.trader().is_local()) return closing;  // the local trader fills a reduce-only order up to the position
    // An exchange takes the order as it is sent: it asks at most what the position holds.
    auto closable = trader::closable_quantity(strategy.trader().state(), symbol, closing.params.side, true);
    if (!closable) return std::unexpected(closable.error());
    // The negated test also catches NaN, which would otherwise reach the quantity. With 2
    // closable, a request for 3 is sent as 2 and a request for 1 stays 1.
    if (!(*closable > 0.0)) return nothing_to_close();
    closing.params.quantity = std::min(quantity, *closable);
    // A spot market has no reduce-only orders (its client refuses them): what it holds is sold outright, no more than
    // that.
    if (zq_core::domain::is_spot(strategy.trader().state().exchange)) closing.params.reduce = false;
    return closing;
}

// A null result has two causes that the caller cannot tell apart: the trader has no local state,
// or it has no pool for the symbol. The pool stays the trader's; the pointer is only borrowed.
const trader::OrderPool* booked_orders(Strategy& strategy, const CurrencyPair& symbol) {
    auto local = strategy.trader_mut().local_state();
    if (!local) return nullptr;
    const auto pool = local->order_pools.find(symbol);
    return pool == local->order_pools.end() ? nullptr : &pool->second;
}

void cancel_booked_orders(Strategy& strategy, const CurrencyPair& symbol, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        zq_core::domain::CancelOrderRequest request{symbol, zq_core::domain::ClientOrderId(id), std::nullopt};
        // A failed cancel is logged and the loop goes on, so one order that cannot be cancelled
        // does not keep the rest alive. The caller is not told of it.
        if (auto cancelled = strategy.trader_mut().cancel_order_now(std::move(request)); !cancelled) {
            KN_LOG_ERROR(log_target, "{}", cancelled.error().message());
        }
    }
}

void finish_close(Strategy& strategy, const Closing& closing, const OrderResponse& placed) {
    if (!closing.ends_position) return;
    // The position is going: its take-profit and stop-loss orders (reduce-only) have nothing left to act on. The
    // closing order stays until it has closed all.
    const trader::OrderPool* pool = booked_orders(strategy, closing.params.symbol);
    if (pool == nullptr) return;
    // The ids are collected into a separate vector before the first cancel, so the loop does not
    // walk the pool while cancels change it.
    std::vector<std::string> ids = pool->reduce_only();
    // The closing order is reduce-only too, and if it is still in the pool it would be cancelled
    // with the exits, leaving part of the position open. If it is no longer there, nothing is
    // erased.
    std::erase(ids, placed.client_order_id.value);
    cancel_booked_orders(strategy, closing.params.symbol, ids);
}

// Plan, place, finish, in this order. The exits are cancelled after the closing order was
// accepted, because cancelling them first would leave the position unprotected if that order were
// refused. An empty success means that no order was sent.
Awaitable<StrategyResult<std::optional<OrderResponse>>> close_order(Strategy& strategy, OrderSide side, double quantity,
                                                                    CurrencyPair symbol, Closer closer) {
    auto plan = plan_close(strategy, side, quantity, symbol, closer);
    if (!plan) co_return std::unexpected(plan.error());
    if (!*plan) co_return std::optional<OrderResponse>();
    // A refused closing order leaves the position open: the caller must know, and its protective orders stay.
    auto placed = co_await strategy.market_order((*plan)->params, std::nullopt, std::nullopt);
    if (!placed) co_return std::unexpected(placed.error());
    finish_close(strategy, **plan, *placed);
    co_return std::optional<OrderResponse>(std::move(*placed));
}

Awaitable<StrategyResult<void>> close(Strategy& strategy, OrderSide side, double quantity, CurrencyPair symbol,
                                      Closer closer) {
    // Drops the response, so a caller of `close` sees the same success whether an order was placed
    // or there was nothing to close. Use `close_order` where that difference matters.
    auto closed = co_await close_order(strategy, side, quantity, std::move(symbol), closer);
    if (!closed) co_return std::unexpected(closed.error());
    co_return StrategyResult<void>{};
}

zq_core::domain::CancelOrderRequest cancel_request(std::string order_id, CurrencyPair symbol) {
    // Logged before the id is moved into the request, since the string must not be read after
    // that.
    KN_LOG_INFO(log_target, "[CANCEL] Canceling order {}", order_id);
    zq_core::domain::CancelOrderRequest request;
    request.currency_pair = std::move(symbol);
    request.order_id = zq_core::domain::ClientOrderId(std::move(order_id));
    request.extra_params = std::nullopt;
    return request;
}

Awaitable<StrategyResult<OrderResponse>> cancel(Strategy& strategy, std::string order_id, CurrencyPair symbol) {
    co_return co_await strategy.trader_mut().cancel_order(cancel_request(std::move(order_id), std::move(symbol)));
}

}  // namespace kestrelon::strategy::common
