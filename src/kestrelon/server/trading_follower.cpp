/*
 * Trades one follower's account: it copies the leader's opens and orders, carries over the closes,
 * and cuts or cancels resting exits to what the copies still hold. Placements go through
 * `place_in_time`, which waits in place and reads an order back before repeating it. Cuts and
 * cancels go through `change_step`, driven by `carry_on`, which files the wait and returns, or by
 * `change_to_end`, which waits itself. Order updates enter at `handle_order_update`, which books
 * them and then fits the exits to the new position. `build_trading_follower` puts the object
 * together.
 */
#include "kestrelon/server/trading_follower.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/runtime/request_checks.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/strategy/common.h"
#include "kestrelon/server/log_targets.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/settlement_coin.h"
#include "kestrelon/trader/simulator/order_pool.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "zq_core/client/rest/rate_limit_retry.h"
#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/maybe_sent_order.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"

namespace kestrelon::server {

namespace {

// What waits to be sent again on an order is filed under this key: the bare text of either of its ids.
std::string change_key(std::string_view id) { return "order " + std::string(id); }
std::string change_key(const zq_core::domain::OrderId& order) { return change_key(order.to_string()); }

// `T` cannot be deduced from the error, so the callers name it, as in `text_error<double>(...)`.
template <class T, class E>
FollowerResult<T> text_error(const E& error) {
    return std::unexpected(error.to_string());
}

// A follower whose exchange would not serve it: 502 when the exchange could not be reached, was busy or answered
// what does not read (a later try may succeed), 422 when it refused (the key, the account, the symbol).
FollowerFailure exchange_failure(std::string message, const zq_core::domain::GeneralError& error) {
    using Kind = zq_core::domain::ExchangeErrorKind;
    const auto* rest = error.find<zq_core::client::rest::RestClientError>();
    // An answer that came but did not parse counts as not reached. The switch below can only add
    // to this: its default leaves the flag as it is, so an error of no listed kind ends as a
    // refusal unless the parse had failed.
    bool unreachable = rest != nullptr && rest->serde() != nullptr;
    if (const auto* exchange = zq_core::client::rest::exchange_error_in(error)) {
        switch (exchange->kind()) {
            case Kind::Timeout:
            case Kind::Send:
            case Kind::RateLimit:
            case Kind::ServiceUnavailable:
            case Kind::ParsingError:
            case Kind::MaybeSent: unreachable = true; break;
            default: break;
        }
    }
    return FollowerFailure{unreachable ? kExchangeUnreachable : kExchangeRefused, std::move(message)};
}

// How a cut or cancel of one of the follower's orders is sent again while the exchange refuses it for a reason that
// may pass (its rate limit, its own internal or timeout errors), and how often one whose answer did not say what
// became of it is sent at most (it is read back after each). A placement (a copy, a close) is sent again only after
// a refusal for the rate limit, which carried nothing out, or once one whose answer did not say what became of it is
// read back and unknown to the exchange: the exchange's other errors may have placed it (place_in_time).
constexpr zq_core::client::rest::RateLimitRetry kChangeRetry{.passing_errors = true};
// Left at its defaults, where `kChangeRetry` turns `passing_errors` on: a repeated cancel does no
// harm, while a repeated placement could open a second position.
constexpr zq_core::client::rest::RateLimitRetry kPlacementRetry{};
constexpr int kChangeSends = 3;

// Whether a cancel was refused because the exchange has no such order to cancel (it does not know the order, or it
// has ended: Bybit's 110001 "order not exists or too late to cancel"), rather than for the request itself.
bool no_order_to_cancel(const zq_core::client::rest::RestClientError& error) {
    using Kind = zq_core::domain::ExchangeErrorKind;
    const auto* exchange = zq_core::client::rest::exchange_error_in(error);
    // An error that holds no answer of the exchange proves nothing about the order, so it does not
    // count as one that is gone.
    if (exchange == nullptr) return false;
    const Kind kind = exchange->kind();
    return kind == Kind::OrderNotFound || kind == Kind::OrderCompleted || kind == Kind::InvalidOrder;
}

// Why a request was refused, as its line says it: "for the exchange's rate limit", or "by the exchange (Type:
// ServiceUnavailable Message: Internal server error. Code Some(10016))".
template <class Error>
std::string refused_for(const Error& error) {
    // Asked first because a rate limit can be an exchange error as well, and would otherwise be
    // shown with the exchange's whole text.
    if (zq_core::client::rest::rate_limit_of(error)) return "for the exchange's rate limit";
    if (const auto* exchange = zq_core::client::rest::exchange_error_in(error)) {
        return "by the exchange (" + exchange->to_string() + ")";
    }
    return "by the exchange";
}

// The line of a request refused for a reason that may pass and sent again after `wait`.
template <class Error>
void say_sent_again(const std::string& prefix, const std::string& what,
                    const zq_core::client::rest::RateLimitWait& wait, const Error& error) {
    KN_LOG_INFO(log_target, "{}{} was refused {}: sent again in {}", prefix, what, refused_for(error),
                zq_core::client::rest::wait_text(wait));
}

}  // namespace

// Takes two ways to the same account: the strategy and the trader place orders and keep the
// positions, while `account` serves what goes around them, which is cancels, cuts, read backs, the
// lists of open orders and the balance.
TradingFollower::TradingFollower(std::unique_ptr<strategy::Strategy> strategy, runtime::TraderHandle trader,
                                 std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> account,
                                 std::string settlement_coin,
                                 std::optional<zq_core::domain::ExtraParams> balance_params, std::string prefix)
    : strategy_(std::move(strategy)),
      trader_(std::move(trader)),
      account_(std::move(account)),
      settlement_coin_(std::move(settlement_coin)),
      balance_params_(std::move(balance_params)),
      prefix_(std::move(prefix)) {}

// Closes, opens and orders take this class's own paths, which retry and read back; other kinds of
// request go straight to the strategy.
Awaitable<runtime::StrategyResponse> TradingFollower::dispatch(runtime::StrategyRequest request) {
    if (auto* close = std::get_if<runtime::request::Close>(&request)) {
        auto closing = leaders_close(std::move(*close));
        co_return co_await std::move(closing);
    }
    if (std::holds_alternative<runtime::request::Open>(request) ||
        std::holds_alternative<runtime::request::Order>(request)) {
        // The limit runs from this moment. `copy` takes it from its caller instead, so that time
        // spent waiting before the call counts against it.
        auto copying = copy_leaders_order(std::move(request),
                                          std::chrono::steady_clock::now() + runtime::kStrategyResponseTimeout);
        co_return co_await std::move(copying);
    }
    co_return co_await runtime::dispatch_strategy_request(*strategy_, std::move(request));
}

Awaitable<runtime::StrategyResponse> TradingFollower::copy(runtime::StrategyRequest request,
                                                           std::chrono::steady_clock::time_point due) {
    auto copying = copy_leaders_order(std::move(request), due);
    co_return co_await std::move(copying);
}

// True when the order may exist and nothing has settled it. A note in `unsent` rules it out, since
// it is written solely after a refusal that placed nothing. Callers rely on this to choose between
// "may have been sent" and "was not placed".
bool TradingFollower::Placed::unknown() const {
    return !made && unsent.empty() && !answer && zq_core::domain::maybe_sent_order_of(answer.error()) != nullptr;
}

// Comes back with an accepted answer, with `made` set by a read back, with an order whose fate is
// unknown, or with a refusal, where `unsent` tells why no further try followed. `place` makes a
// new order, which is right at first and after a rate-limit refusal. Once an order that may have
// been sent is found unknown to the exchange, `send_again` repeats that same one. `cut_short` ends
// the waits between tries.
Awaitable<TradingFollower::Placed> TradingFollower::place_in_time(
    Placement place, const std::string& what, const zq_core::domain::CurrencyPair& symbol,
    platform::async::StopToken cut_short, std::optional<std::chrono::steady_clock::time_point> request_limit) {
    const auto limit = request_limit.value_or(std::chrono::steady_clock::now() + runtime::kStrategyResponseTimeout);
    const std::string limit_text = platform::text::duration_debug(runtime::kStrategyResponseTimeout);
    std::chrono::nanoseconds own_wait = kPlacementRetry.first_wait;
    // The order to send again as it went out (its client order id), once the exchange was found not to know it.
    std::optional<std::string> again;
    // Whether the exchange made the order of `id`, as it tells when asked (booked as its stream would tell it); none
    // when it could not be asked. A read refused for a reason that may pass is asked again as a cut's read back is,
    // while the request limit allows it (past it, the order stream tells what the order did).
    const auto made = [&](const std::string& id) -> Awaitable<std::optional<bool>> {
        // This coroutine uses its captures and `id` by reference, so they must outlive it: both
        // calls pass a string of the enclosing frame and await the result there.
        std::chrono::nanoseconds read_wait = kChangeRetry.first_wait;
        for (int read_attempt = 1;; ++read_attempt) {
            auto reading = trader_->follow_order(zq_core::domain::ClientOrderId(id), symbol);
            auto read = co_await std::move(reading);
            if (read) co_return *read != trader::FollowedOrder::Unknown;
            const auto wait = zq_core::client::rest::retry_wait(read.error(), kChangeRetry, read_attempt, read_wait);
            // None, not false: false tells the loop below that the order does not exist and lets
            // it be sent again, which after a failed read could place it twice.
            if (!wait || std::chrono::steady_clock::now() + wait->pause > limit) co_return std::nullopt;
            KN_LOG_INFO(log_target, "{}{}: reading the order back was refused {}: asked again in {}", prefix_, what,
                        refused_for(read.error()), zq_core::client::rest::wait_text(*wait));
            read_wait *= 2;
            auto waiting_out = wait_to_send_again(wait->pause, cut_short);
            if (!co_await std::move(waiting_out)) co_return std::nullopt;
        }
    };
    const auto said_made = [&](Placed& placed) {
        KN_LOG_INFO(log_target,
                    "{}{} was made, as the order read back tells: what it does comes on the follower's order stream",
                    prefix_, what);
        placed.made = true;
    };
    for (int attempt = 1;; ++attempt) {
        // Made anew for each try, so that nothing of an earlier answer remains; the empty error is
        // a filler that both branches below replace.
        Placed placed{std::unexpected(strategy::StrategyError(""))};
        if (again) {
            auto sending = trader_->send_again(*again);
            auto sent = co_await std::move(sending);
            if (sent) {
                placed.answer = std::optional<zq_core::domain::OrderResponse>(std::move(*sent));
            } else {
                placed.answer = std::unexpected(std::move(sent.error()));
            }
            // Set here because a plain refusal names no order. If the read back then shows that
            // the first sending was made after all, the callers name the order by this id.
            placed.order_id = *again;
        } else {
            auto placing = place();
            placed.answer = co_await std::move(placing);
        }
        if (placed.answer) co_return placed;
        // Parts the two kinds of failure for the rest of the loop: with `maybe` the order may
        // stand on the exchange and has to be read back; without it the answer was a refusal.
        const auto* maybe = zq_core::domain::maybe_sent_order_of(placed.answer.error());
        if (maybe != nullptr) placed.order_id = maybe->client_order_id;
        // What may have been made is read back after the retry's own wait; what was refused for the rate limit is
        // sent again once its reset has passed.
        std::optional<zq_core::client::rest::RateLimitWait> wait;
        if (maybe != nullptr) {
            // When the retries are used up `wait` stays empty, and an order that may have been
            // sent is returned as unknown without another read back.
            if (attempt <= kPlacementRetry.retries) {
                wait = zq_core::client::rest::RateLimitWait{own_wait, std::nullopt, attempt, false};
            }
        } else {
            wait = zq_core::client::rest::retry_wait(placed.answer.error(), kPlacementRetry, attempt, own_wait);
        }
        if (!wait) {
            // An order sent again and refused may be a duplicate of the first, which the exchange made after all.
            if (again && maybe == nullptr) {
                auto reading = made(*again);
                if (const auto known = co_await std::move(reading); known && *known) said_made(placed);
            }
            co_return placed;
        }
        // The request limit is not tested for an order that may have been sent: reading it back
        // places nothing, and the answer matters even when it comes late. A refused one is given
        // up here if its pause would end past the limit.
        if (maybe != nullptr) {
            KN_LOG_WARN(log_target, "{}{} may have been sent ({}): the order is read back to learn whether it was made",
                        prefix_, what, placed.answer.error().message());
        } else if (std::chrono::steady_clock::now() + wait->pause > limit) {
            placed.unsent = " (not sent again: its request limit of " + limit_text + " would pass first)";
            co_return placed;
        } else {
            say_sent_again(prefix_, what, *wait, placed.answer.error());
        }
        auto waiting_out = wait_to_send_again(wait->pause, cut_short);
        if (!co_await std::move(waiting_out)) {
            // Left empty for an order that may have been sent: a note would make `unknown()`
            // false, and the order would be reported as not placed.
            if (maybe == nullptr) placed.unsent = " (not sent again: the follower left the table first)";
            co_return placed;
        }
        // Starts at `kPlacementRetry.first_wait` and doubles with each try: w, 2w, 4w.
        own_wait *= 2;
        // A refusal placed nothing, so there is nothing to read back before the next sending.
        if (maybe == nullptr) continue;
        auto reading = made(placed.order_id);
        const std::optional<bool> known = co_await std::move(reading);
        if (!known) co_return placed;  // not read: its order stream tells what it did
        if (*known) {
            said_made(placed);
            co_return placed;
        }
        // Past its request limit it is not sent again: what became of it stays unknown (it may land yet), and its
        // order stream tells what it does.
        if (std::chrono::steady_clock::now() > limit) co_return placed;
        KN_LOG_INFO(log_target,
                    "{}{} was not made, as the order read back tells: it is sent again as it went out, under the same "
                    "client order id",
                    prefix_, what);
        // From here on the loop repeats this order instead of calling `place`. That holds for the
        // remaining tries too, also when a repeat is refused for the rate limit.
        again = placed.order_id;
    }
}

// Closes the follower's position for a close of the leader's. A close whose answer was lost but
// which the read back shows as made counts as done. One whose fate stays unknown is answered as a
// failure, with a warning in place of the error line, because the order stream may still bring its
// fills.
Awaitable<runtime::StrategyResponse> TradingFollower::leaders_close(runtime::request::Close close) {
    if (auto refused = runtime::refuse_invalid_request(runtime::StrategyRequest(close))) co_return std::move(*refused);
    // Worked out before the close goes out: afterwards the position may already be smaller, and
    // the part below the quantity step could no longer be told from what was held.
    const std::optional<Unclosable> left = unclosable(close.order_side, close.quantity, close.symbol);
    const std::string what = leaders_close_text(close);
    const Placement place = [this, close] {
        return strategy::common::close_order(*strategy_, close.order_side, close.quantity, close.symbol,
                                             {prefix_, true});
    };
    // Stops waiting when the follower leaves the table. `close_position` passes the end of the run
    // instead, because the stop's close has to go on after that.
    auto placing = place_in_time(place, what, close.symbol, waiting().left());
    Placed closed = co_await std::move(placing);
    if (!closed.answer && !closed.made) {
        const zq_core::domain::GeneralError& error = closed.answer.error();
        if (closed.unknown()) {
            KN_LOG_WARN(log_target, "{}{} may have been sent ({}): what it did comes on the follower's order stream",
                        prefix_, what, error.message());
        } else {
            say_close_unsent(prefix_, what, error.message() + closed.unsent,
                             holding_text(positions({close.symbol}), close.order_side, close.symbol));
        }
        co_return runtime::response::Close{close.id, std::unexpected(error.message())};
    }
    // Said after the close went through; on a failure the whole position is still there, and the
    // error line shows it.
    if (left) warn_unclosable(*left, "the leader's close");
    co_return runtime::response::Close{close.id, {}};
}

namespace {

// "The copy of the leader's open of Buy 0.01 BTC/USDT at the market", "... order of Sell 0.01 BTC/USDT, limit 26000,
// reduce-only": the leader's order as a copy's lines name it.
std::string copy_text(const runtime::StrategyRequest& request) {
    const auto order_of = [](std::string_view kind, zq_core::domain::OrderSide side, double quantity,
                             const zq_core::domain::CurrencyPair& symbol) {
        return "The copy of the leader's " + std::string(kind) + " of " + std::string(zq_core::domain::name(side)) +
               " " + platform::text::float_display(quantity) + " " + platform::text::display(symbol);
    };
    if (const auto* open = std::get_if<runtime::request::Open>(&request)) {
        return order_of("open", open->side, open->quantity, open->symbol) +
               (open->limit ? " at " + platform::text::float_display(*open->limit) : std::string(" at the market"));
    }
    // The request must be an `Open` or an `Order`: `std::get` throws for another kind.
    const auto& params = std::get<runtime::request::Order>(request).params;
    std::string text = order_of("order", params.side, params.quantity, params.symbol);
    if (params.limit) text += ", limit " + platform::text::float_display(*params.limit);
    if (params.stop) text += ", stop " + platform::text::float_display(params.stop->trigger_price);
    // An order may carry a limit, a stop or both, and each adds its own words; "at the market" is
    // left for one that has neither.
    if (!params.limit && !params.stop) text += " at the market";
    if (params.reduce) text += ", reduce-only";
    return text;
}

}  // namespace

// Places one copy through the strategy. Take profit and stop loss travel with an open. The answer
// is wrapped in an optional to fit `Placement`, which closes share, and a close can succeed
// without having sent an order; a copy's optional is filled on success.
Awaitable<strategy::StrategyResult<std::optional<zq_core::domain::OrderResponse>>> TradingFollower::place_copy(
    runtime::StrategyRequest request) {
    strategy::StrategyResult<zq_core::domain::OrderResponse> placed = std::unexpected(strategy::StrategyError(""));
    if (auto* open = std::get_if<runtime::request::Open>(&request)) {
        auto opening =
            strategy_->open(open->side, open->quantity, open->limit, open->take_profit, open->stop_loss, open->symbol);
        placed = co_await std::move(opening);
    } else {
        auto ordering = strategy_->order(std::get<runtime::request::Order>(request).params);
        placed = co_await std::move(ordering);
    }
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    co_return std::optional<zq_core::domain::OrderResponse>(std::move(*placed));
}

// Turns the leader's open or order into one on the follower's account and answers with a response
// of the same kind and id. The request is checked first, then its age, and only then sent. The
// answer tells three ends apart: a placed order, a failure, and a failure that also carries
// `maybe_sent`, the client order id of an order that may still turn up.
Awaitable<runtime::StrategyResponse> TradingFollower::copy_leaders_order(runtime::StrategyRequest request,
                                                                         std::chrono::steady_clock::time_point due) {
    if (auto refused = runtime::refuse_invalid_request(request)) co_return std::move(*refused);
    const platform::text::Uuid id = runtime::id_of(request);
    const bool open = std::holds_alternative<runtime::request::Open>(request);
    zq_core::domain::CurrencyPair symbol;
    double quantity = 0.0;
    zq_core::domain::OrderSide held_side = zq_core::domain::OrderSide::Buy;  // the side of the position it opens
    if (const auto* opening = std::get_if<runtime::request::Open>(&request)) {
        symbol = opening->symbol;
        quantity = opening->quantity;
        held_side = opening->side;
    } else {
        const auto& params = std::get<runtime::request::Order>(request).params;
        symbol = params.symbol;
        quantity = params.quantity;
        // A reduce-only order works against the position it shrinks: a reduce-only Sell concerns a
        // long, so the held side is Buy. It is used for the error line, which shows what the
        // follower holds on that side.
        held_side = params.reduce ? zq_core::domain::opposite(params.side) : params.side;
    }
    const std::string what = copy_text(request);
    // Reads the position when the failure is reported, not when the request came, so the line
    // shows what is held after the tries.
    const auto not_placed = [&](const std::string& why) {
        KN_LOG_ERROR(log_target, "{}{} was not placed: {}; {}, none of this order's {}", prefix_, what, why,
                     holding_text(positions({symbol}), held_side, symbol), platform::text::float_display(quantity));
    };
    // Compared before anything is sent: `place_in_time` makes its first try without looking at the
    // limit.
    if (std::chrono::steady_clock::now() >= due) {
        // Whatever held it up (the follower's earlier requests), the market has moved on since the leader's order.
        const std::string why =
            "its request limit from the leader's order had passed before the follower could send it, and sent now it "
            "would come late";
        not_placed(why);
        runtime::ResponseResult<zq_core::domain::OrderResponse> late = std::unexpected(why);
        if (open) co_return runtime::response::Open{id, std::move(late), std::nullopt};
        co_return runtime::response::Order{id, std::move(late), std::nullopt};
    }
    // Copies the request into the closure, and again at each call, because `place_copy` takes its
    // own and the placement may be tried more than once.
    const Placement place = [this, request] { return place_copy(request); };
    auto placing = place_in_time(place, what, symbol, waiting().left(), due);
    Placed copied = co_await std::move(placing);
    runtime::ResponseResult<zq_core::domain::OrderResponse> response = std::unexpected(std::string());
    std::optional<std::string> maybe_sent;
    if (copied.answer) {
        // Two layers come off: the expected and the optional within it. The optional is filled on
        // both ways to success, by `place_copy` and by the repeat in `place_in_time`.
        response = std::move(**copied.answer);
    } else if (copied.made) {
        // Made, as the order read back tells: the copy under the client order id it went out with.
        zq_core::domain::OrderResponse made;
        // These two fields are all that is set here; the rest keep their defaults, as no answer to
        // the placement came to fill them.
        made.exchange = trader_->state().exchange;
        made.client_order_id = zq_core::domain::ClientOrderId(copied.order_id);
        response = std::move(made);
    } else {
        response = std::unexpected(copied.answer.error().message());
        // Not logged as unplaced, since the order may yet fill. Its id goes back with the failure,
        // so that the receiver can look for it.
        if (copied.unknown()) {
            maybe_sent = copied.order_id;
        } else {
            not_placed(copied.answer.error().message() + copied.unsent);
        }
    }
    if (open) co_return runtime::response::Open{id, std::move(response), std::move(maybe_sent)};
    co_return runtime::response::Order{id, std::move(response), std::move(maybe_sent)};
}

// The part of a position that a full close would leave because it is finer than the quantity step.
// With 0.0157 held and 3 decimals, 0.015 can be closed and 0.0007 stays. None when the symbol's
// precision is not known, when nothing is held, when less than the whole was asked for, or when
// nothing would stay. `side` is the position's, not the closing order's.
std::optional<TradingFollower::Unclosable> TradingFollower::unclosable(
    zq_core::domain::OrderSide side, double asked, const zq_core::domain::CurrencyPair& symbol) const {
    const auto& state = trader_->state();
    const auto info = state.symbol_info.find(symbol);
    if (info == state.symbol_info.end()) return std::nullopt;
    auto held = trader::closable_quantity(state, symbol, zq_core::domain::opposite(side), true);
    if (!held || !(*held > 0.0) || asked < *held) return std::nullopt;  // the leader keeps part of it too
    const auto closable = zq_core::utils::truncate_to_precision(*held, info->second.quantity_precision);
    // If truncation gives no value, the closable part counts as 0 and the whole holding is
    // reported as left.
    const double left = zq_core::utils::decimal_difference(*held, closable.value_or(0.0));
    if (!(left > 0.0)) return std::nullopt;
    return Unclosable{symbol, side, left, info->second.quantity_precision};
}

void TradingFollower::warn_unclosable(const Unclosable& left, std::string_view close) const {
    KN_LOG_WARN(log_target,
                "{}{} {} of the follower's {} position stays on its account after {}: it is below the "
                "quantity step of {} ({} decimals), which no order can close",
                prefix_, platform::text::float_display(left.quantity), platform::text::display(left.symbol),
                left.side == zq_core::domain::OrderSide::Buy ? "long" : "short", close,
                platform::text::display(left.symbol), left.precision);
}

std::optional<double> TradingFollower::last_price(const zq_core::domain::CurrencyPair& symbol) {
    const auto price = strategy_->get_current_price(symbol);
    // Written as a negated comparison so that a price that is not a number is turned away with
    // zero and negative ones.
    if (!price.ok() || !(price.value > 0)) return std::nullopt;
    return price.value;
}

// Takes one update of the order stream through four steps in a fixed order: the exits' record, the
// changes waiting on the order, the strategy's booking, and the fitting of the exits. The last
// reads the position that the booking has just changed, so it cannot come earlier.
Awaitable<FollowerResult<void>> TradingFollower::handle_order_update(zq_core::domain::UnifiedOrderUpdate update) {
    using zq_core::domain::OrderStatus;
    // Every update is noted, including those the strategy does not get. It has to happen before
    // the update is moved into the strategy below.
    exits_.note(update);
    if (trader::is_finished(update.status)) {
        // Nothing is left to change on an order that has ended: what waits to be sent again on it is not sent.
        const std::string_view status = zq_core::domain::name(update.status);
        // A waiting change may be filed under either id: `fit_exit` uses the exchange's,
        // `cancel_copy` the client's. An empty id is skipped, as it would name no order.
        for (const std::string* id : {&update.exchange_order_id, &update.client_order_id}) {
            if (!id->empty()) waiting().order_ended(change_key(*id), status);
        }
    }
    // A close or an exit: what the copies hold may have fallen, or an exit was made of a copy a close had reached.
    const bool fit = update.is_reduce_only || update.exit_of.has_value();
    // Copied now, like the flag above, because the update is moved away before either is used.
    const zq_core::domain::CurrencyPair symbol = update.symbol;
    // Updates of these two statuses are not booked, but the exits may still be fitted after them.
    if (update.status != OrderStatus::Untriggered && update.status != OrderStatus::Deactivated) {
        auto handled = co_await strategy_->handle_order_update(std::move(update));
        // A failed booking ends here: the position may not match the account, and exits cut to it
        // could get a wrong size.
        if (!handled) co_return std::unexpected(handled.error().to_string());
        forget_trades_when_flat(symbol);
    }
    if (fit) co_await fit_exits(symbol);
    co_return FollowerResult<void>{};
}

// Clears the symbol's trades once nothing is held in it. Both sides have to be at zero: a closed
// long beside a short of 0.01 keeps them. A position that cannot be read leaves them alone as
// well.
void TradingFollower::forget_trades_when_flat(const zq_core::domain::CurrencyPair& symbol) {
    const auto held = trader_->position(symbol);
    if (!held || held->long_.quantity != 0.0 || held->short_.quantity != 0.0) return;
    auto& trades = trader_->state_mut().trades;
    if (const auto history = trades.find(symbol); history != trades.end() && !history->second.empty()) {
        history->second.clear();
    }
}

// Compares the exits resting on each side with the quantity held there and sends the cuts or
// cancels that follow. Without the symbol's precision and least quantity no valid size can be
// worked out, so nothing is changed then.
Awaitable<void> TradingFollower::fit_exits(const zq_core::domain::CurrencyPair& symbol) {
    const auto& state = trader_->state();
    const auto info = state.symbol_info.find(symbol);
    if (info == state.symbol_info.end()) co_return;
    const auto held = trader_->position(symbol);
    if (!held) co_return;
    // Gathered for both sides before the first change is sent: while one is awaited further
    // updates may arrive, and `info`, which points into the trader's state, is not used after
    // that.
    std::vector<ExitFit> fits;
    for (const auto& [side, quantity] : {std::pair{zq_core::domain::OrderSide::Buy, held->long_.quantity},
                                         std::pair{zq_core::domain::OrderSide::Sell, held->short_.quantity}}) {
        auto more = exits_.fits(symbol, side, quantity, info->second.quantity_precision, info->second.min_qty);
        fits.insert(fits.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    for (const ExitFit& fit : fits) co_await fit_exit(fit);
}

// Makes the callback for a change still waiting when the follower departs. It takes copies of the
// text and of `ended`, since the change they come from is moved on afterwards.
std::function<void(Departure)> TradingFollower::exit_change_dropped(
    std::string what, std::function<void(FollowerResult<Changed>)> ended) {
    // The stop and the deletion cancel the exits of the follower's copies: one waiting is left to them.
    return [this, what = std::move(what), ended = std::move(ended)](Departure departure) {
        // No one cancels the exits when the run ends, so the change is closed as a failure, and
        // its error line tells the user what to do on the account.
        if (departure == Departure::RunEnds) {
            ended(std::unexpected(std::string("the run ended before it was sent again")));
            return;
        }
        KN_LOG_INFO(log_target, "{}{} is not sent again: {} cancels the exits of the follower's copies", prefix_, what,
                    departure_text(departure));
    };
}

// Brings one exit down to the copy's share: a new quantity of zero means a cancel, one above zero
// a cut. Both are described as an `OrderChange` with callbacks and handed to `change_order`, which
// may finish long after this returns. For that reason the callbacks hold copies of the texts and
// not the `fit` reference.
Awaitable<void> TradingFollower::fit_exit(const ExitFit& fit) {
    const std::string shown =
        fit.exit_id + " (" + fit.kind + ", " + platform::text::display(fit.symbol) + ") of the copy " + fit.copy_id;
    const std::string holds = platform::text::float_display(fit.share);
    const std::string would_sell = platform::text::float_display(fit.unfilled);
    OrderChange change;
    change.order = zq_core::domain::ExchangeOrderId(fit.exit_id);
    change.symbol = fit.symbol;
    if (!(fit.quantity > 0.0)) {
        // Marked before the request goes out, so that an update arriving while it is awaited
        // already finds the exit marked.
        exits_.cancelling(fit.exit_id);
        change.what = "The cancel of the exit " + shown;
        // The two outcomes without a line here, an order that has ended and one the exchange does
        // not know, have been logged where they were found.
        change.ended = [this, shown, would_sell, holds](FollowerResult<Changed> cancelled) {
            if (cancelled && *cancelled == Changed::Made) {
                KN_LOG_INFO(log_target, "{}Cancelled the exit {}: it would sell {}, and the copy holds {}", prefix_,
                            shown, would_sell, holds);
            } else if (!cancelled) {
                KN_LOG_ERROR(
                    log_target,
                    "{}Failed to cancel the exit {}, which would sell {} where the copy holds {}: {}; cancel it on "
                    "the account",
                    prefix_, shown, would_sell, holds, cancelled.error());
            }
        };
    } else {
        // "to sell 0.001 (its order quantity becomes 0.005)": a part-filled exit's order quantity counts what it
        // filled.
        const std::string cut_to = "to sell " + platform::text::float_display(fit.sells) +
                                   " (its order quantity becomes " + platform::text::float_display(fit.quantity) + ")";
        change.what = "The cut of the exit " + shown + " " + cut_to;
        change.cut = ExitChange{fit.side, fit.quantity};
        change.ended = [this, shown, cut_to, would_sell, holds, exit = fit.exit_id,
                        quantity = fit.quantity](FollowerResult<Changed> amended) {
            if (amended && *amended == Changed::Made) {
                // Recorded once the exchange has made the cut; until then the record keeps the old
                // size, which is what rests on the account.
                exits_.cut(exit, quantity);
                KN_LOG_INFO(log_target, "{}Cut the exit {} {}: it would sell {}, and the copy holds {}", prefix_, shown,
                            cut_to, would_sell, holds);
            } else if (!amended) {
                KN_LOG_ERROR(log_target,
                             "{}Failed to cut the exit {} {}, which would sell {} where the copy holds {}: {}; amend "
                             "or cancel it on the account",
                             prefix_, shown, cut_to, would_sell, holds, amended.error());
            }
        };
        // While a cut waits to be sent again the exit rests at its old size, and the price may reach it any moment:
        // it is cancelled instead, the copy's share left without that exit.
        change.cut_refused = [this, shown, cut_to, would_sell, holds, exit = fit.exit_id, kind = fit.kind](
                                 OrderChange& refused, const std::string& why) {
            KN_LOG_INFO(log_target,
                        "{}The cut of the exit {} {} was refused ({}): the exit is cancelled instead, so that it "
                        "cannot sell more than the copy holds",
                        prefix_, shown, cut_to, why);
            exits_.cancelling(exit);
            // Without a cut the same change is a cancel: `change_step` goes round its loop and
            // sends `cancel_order` for the order it was about to amend.
            refused.cut.reset();
            refused.what = "The cancel of the exit " + shown;
            // The old callback has to go too: on success it would record a cut to a quantity that
            // the exchange refused.
            refused.ended = [this, shown, would_sell, holds, kind](FollowerResult<Changed> cancelled) {
                if (cancelled && *cancelled == Changed::Made) {
                    KN_LOG_WARN(log_target,
                                "{}Cancelled the exit {}, whose cut was refused: it would sell {}, and the copy holds "
                                "{}, which stays without its {} (a leader's close or the follower's stop closes it)",
                                prefix_, shown, would_sell, holds, kind);
                } else if (!cancelled) {
                    KN_LOG_ERROR(log_target,
                                 "{}Failed to cancel the exit {}, whose cut was refused, which would sell {} where the "
                                 "copy holds {}: {}; cancel it on the account",
                                 prefix_, shown, would_sell, holds, cancelled.error());
                }
            };
            // Built again from the new text and callback; the one set below was made for the cut.
            refused.dropped = exit_change_dropped(refused.what, refused.ended);
        };
    }
    // Set last, since it copies `what` and `ended`, which both branches above fill in.
    change.dropped = exit_change_dropped(change.what, change.ended);
    auto changing = change_order(std::move(change));
    co_await std::move(changing);
}

// Cancels the exits resting on one side while the position cannot be read. A cut is no choice
// here, as there is no known share to cut to. They go one after another, and one that must be sent
// again is filed as waiting, so it does not hold up the next.
Awaitable<void> TradingFollower::cancel_unverified_exits(zq_core::domain::CurrencyPair symbol,
                                                         zq_core::domain::OrderSide side) {
    for (const ExitFit& exit : exits_.resting(symbol, side)) {
        const std::string shown =
            exit.exit_id + " (" + exit.kind + ", " + platform::text::display(symbol) + ") of the copy " + exit.copy_id;
        const std::string would_sell = platform::text::float_display(exit.unfilled);
        exits_.cancelling(exit.exit_id);
        OrderChange change;
        change.order = zq_core::domain::ExchangeOrderId(exit.exit_id);
        change.symbol = symbol;
        change.what = "The cancel of the exit " + shown;
        change.ended = [this, shown, would_sell, kind = exit.kind](FollowerResult<Changed> cancelled) {
            if (cancelled && *cancelled == Changed::Made) {
                KN_LOG_WARN(log_target,
                            "{}Cancelled the exit {}: what the copy holds cannot be read while the follower's order "
                            "stream is behind, and the exit would sell {}, which may be more; the copy's share stays "
                            "without its {} (a leader's close or the follower's stop closes it)",
                            prefix_, shown, would_sell, kind);
            } else if (!cancelled) {
                KN_LOG_ERROR(log_target,
                             "{}Failed to cancel the exit {}, which would sell {} where what the copy holds cannot be "
                             "read: {}; cancel it on the account",
                             prefix_, shown, would_sell, cancelled.error());
            }
        };
        change.dropped = exit_change_dropped(change.what, change.ended);
        auto changing = change_order(std::move(change));
        co_await std::move(changing);
    }
}

// Starts a change and returns after its first step. If it has to be sent again later, the waiting
// list resumes it, so the caller learns the outcome through `ended` and not from this call's
// return.
Awaitable<void> TradingFollower::change_order(OrderChange change) {
    // A later change of the order takes the place of one still waiting to be sent again.
    waiting().begin(change_key(change.order));
    change.own_wait = kChangeRetry.first_wait;
    auto carrying = carry_on(std::make_shared<OrderChange>(std::move(change)));
    co_await std::move(carrying);
}

// Runs one step, then either reports the outcome or files the change with the time of its next
// step. The shared pointer keeps the change alive between steps, when no coroutine is running for
// it. A filed change leaves the list by being resumed, by being dropped when the follower departs,
// or by the order ending.
Awaitable<void> TradingFollower::carry_on(std::shared_ptr<OrderChange> change) {
    auto stepping = change_step(*change);
    ChangeStep step = co_await std::move(stepping);
    if (step.outcome) {
        if (change->ended) change->ended(std::move(*step.outcome));
        co_return;
    }
    waiting().wait(WaitingRequest{
        change_key(change->order),
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step.pause),
        [this, change] { return carry_on(change); },
        [change](Departure departure) {
            if (change->dropped) change->dropped(departure);
        },
        [this, change](std::string_view status) {
            KN_LOG_INFO(log_target, "{}{} is not sent again: the order has ended ({})", prefix_, change->what, status);
            if (change->ended) change->ended(Changed::Ended);
        }});
}

// Carries a change through to its outcome inside the calling coroutine, for callers that need the
// answer before they go on. It files nothing in the waiting list, and its pauses are cut short by
// the end of the run, not by the follower leaving the table.
Awaitable<FollowerResult<TradingFollower::Changed>> TradingFollower::change_to_end(OrderChange change) {
    change.own_wait = kChangeRetry.first_wait;
    const platform::async::StopToken run_ended = waiting().run_ended();
    for (;;) {
        auto stepping = change_step(change);
        ChangeStep step = co_await std::move(stepping);
        if (step.outcome) co_return std::move(*step.outcome);
        auto waiting_out = wait_to_send_again(step.pause, run_ended);
        if (!co_await std::move(waiting_out)) {
            co_return std::unexpected(std::string("the run ended before it was sent again"));
        }
    }
}

// Moves a change on until it has an outcome or must pause; the pause is returned for the driver to
// wait out. There are two phases, sending and reading back, with `reading` telling which. The
// phase, the try count and the next wait live in `change`, so the following call goes on where
// this one stopped. A phase begins with a fresh count and the first wait.
Awaitable<TradingFollower::ChangeStep> TradingFollower::change_step(OrderChange& change) {
    const auto failed = [](std::string why) {
        return ChangeStep{FollowerResult<Changed>(std::unexpected(std::move(why)))};
    };
    for (;;) {
        if (!change.reading) {
            // A lambda called on the spot, so that a cancel and an amendment give one task to
            // await.
            auto sending = [&]() -> ri_vevizidav::client::RestTask<zq_core::domain::OrderResponse> {
                if (!change.cut) {
                    zq_core::domain::CancelOrderRequest request;
                    request.currency_pair = change.symbol;
                    request.order_id = change.order;
                    return account_->cancel_order(std::move(request));
                }
                zq_core::domain::ReplaceOrderRequest request;
                request.currency_pair = change.symbol;
                request.side = change.cut->side;
                request.quantity = change.cut->quantity;
                request.order_id = change.order;
                request.reduce_only = true;
                request.order_type = zq_core::domain::OrderType::market();
                return account_->replace_order(std::move(request));
            }();
            auto answer = co_await std::move(sending);
            if (answer) co_return ChangeStep{Changed::Made};
            // Decides the course of a failure: a refusal changed nothing and may be retried, while
            // a lost answer may hide a change that was made, so it goes straight to the read back.
            const bool unanswered = answer.error().may_have_been_sent();
            if (!unanswered && change.cut && change.cut_refused) {
                // Sent at once as the order's cancel.
                auto refused = std::move(change.cut_refused);
                // Called from a local, because the handler rewrites `change` into a cancel while
                // it runs. With the cut gone the new request cannot come back to this branch.
                refused(change, answer.error().to_string());
                change.attempt = 1;
                change.own_wait = kChangeRetry.first_wait;
                continue;
            }
            if (!unanswered) {
                // A refusal that may pass leaves `reading` false, so the next step sends the
                // request once more. When no wait is given, the refusal is final or its retries
                // are spent, and the read back follows.
                if (auto wait = zq_core::client::rest::retry_wait(answer.error(), kChangeRetry, change.attempt,
                                                                  change.own_wait)) {
                    say_sent_again(prefix_, change.what, *wait, answer.error());
                    ++change.attempt;
                    change.own_wait *= 2;
                    co_return ChangeStep{std::nullopt, wait->pause};
                }
            }
            // A refusal carried nothing out, and says why; an answer that did not come leaves it unknown whether the
            // change was made. Either way the order is read back: it may have ended meanwhile (a refusal of the
            // change of an exit that has just filled), or have been changed.
            change.unanswered = unanswered;
            // Kept in the change because the read back may take several steps, and the final
            // message still has to give the first reason.
            change.why = answer.error().to_string();
            // True for a cancel by the exchange's own id that was answered with "no such order".
            // By client order id the same answer might concern an order the exchange has yet to
            // take in, so it proves less.
            change.gone =
                !unanswered && !change.cut && change.order.is_exchange() && no_order_to_cancel(answer.error());
            if (!unanswered && zq_core::client::rest::passing_refusal_of(answer.error())) {
                change.why +=
                    " (refused " + refused_for(answer.error()) + " " + std::to_string(change.attempt) + " times)";
            }
            if (unanswered) {
                KN_LOG_WARN(log_target,
                            "{}{} may have been sent ({}): the order is read back to learn whether it was made",
                            prefix_, change.what, change.why);
            }
            // Goes on to the read back in the same step, without a pause. The counters restart so
            // that the reads have their own tries.
            change.reading = true;
            change.attempt = 1;
            change.own_wait = kChangeRetry.first_wait;
        }
        zq_core::domain::GetOrderRequest asked{change.order, change.symbol, std::nullopt};
        auto reading = account_->get_order(asked);
        auto read = co_await std::move(reading);
        if (!read) {
            const std::string unread = read.error().to_string();
            if (change.gone) {
                // The exchange said it rests no more: what it came to is learned from the stream, or not at all, but
                // no wait for the read stands in the way of what comes next.
                KN_LOG_INFO(log_target,
                            "{}{} is not needed: the exchange has no such order open ({}), and reading it back failed "
                            "({}): it has ended, what it filled not known",
                            prefix_, change.what, change.why, unread);
                co_return ChangeStep{Changed::Ended};
            }
            // Asked again as a refused request is sent again, without a line of its own.
            if (auto wait =
                    zq_core::client::rest::retry_wait(read.error(), kChangeRetry, change.attempt, change.own_wait)) {
                ++change.attempt;
                change.own_wait *= 2;
                co_return ChangeStep{std::nullopt, wait->pause};
            }
            if (!change.unanswered)
                co_return failed(change.why + "; reading the order back failed too (" + unread + ")");
            co_return failed("its answer did not say whether it was made (" + change.why +
                             "), and the order could not be read back (" + unread + ")");
        }
        // The read worked but found no order. That is reported as `Unknown`, not as `Ended`, so
        // that the caller can judge whether the order might still land.
        if (!*read) {
            KN_LOG_INFO(log_target, "{}{} found nothing to change: the exchange does not know the order", prefix_,
                        change.what);
            co_return ChangeStep{Changed::Unknown};
        }
        const zq_core::domain::UnifiedOrderState& state = **read;
        if (state.status && trader::is_finished(*state.status)) {
            // A cancel that finds the order cancelled has reached its aim, whoever did it. For a
            // cut, or for an order that filled, the change was not made but is no longer needed.
            const bool cancelled = !change.cut && (*state.status == zq_core::domain::OrderStatus::Cancelled ||
                                                   *state.status == zq_core::domain::OrderStatus::Deactivated);
            if (cancelled) co_return ChangeStep{Changed::Made};
            KN_LOG_INFO(log_target, "{}{} is not needed: the order has ended ({})", prefix_, change.what,
                        zq_core::domain::name(*state.status));
            co_return ChangeStep{Changed::Ended};
        }
        // The cut is there once the order's quantity is no larger than the one asked for. For a
        // cut from 0.01 to 0.005, reading 0.005 gives a difference of 0 and is done; reading 0.01
        // gives 0.005 and is not.
        if (change.cut && !(zq_core::utils::decimal_difference(state.order.quantity, change.cut->quantity) > 0.0)) {
            co_return ChangeStep{Changed::Made};
        }
        if (!change.unanswered) co_return failed(change.why);  // still resting as it was: the refusal stands
        // Counts sendings whose answer was lost and which the read back found undone. Refusals
        // have their own count in `attempt`.
        if (change.sends >= kChangeSends) {
            co_return failed("it was not made after " + std::to_string(kChangeSends) +
                             " sends whose answers did not say (" + change.why + ")");
        }
        KN_LOG_INFO(log_target, "{}{} was not made, as the order read back tells: it is sent again", prefix_,
                    change.what);
        ++change.sends;
        // Back to the sending phase without a pause, the read back having shown that the order
        // still rests unchanged.
        change.reading = false;
        change.attempt = 1;
        change.own_wait = kChangeRetry.first_wait;
    }
}

CancelOutcome TradingFollower::cancel_outcome(Changed changed) {
    switch (changed) {
        case Changed::Made: return CancelOutcome::Cancelled;
        case Changed::Ended: return CancelOutcome::Ended;
        case Changed::Unknown: return CancelOutcome::Unknown;
    }
    // Reached by no value listed above; it gives the function a result for a value outside the
    // enumeration.
    return CancelOutcome::Unknown;
}

// The balance of the settlement coin alone: the margin balance where the exchange gives one,
// otherwise the wallet balance. If the coin is missing from the answer that is an error, not an
// equity of zero, which would look like a total loss.
Awaitable<FollowerResult<double>> TradingFollower::equity() {
    std::optional<std::vector<std::string>> coins(std::in_place, 1, settlement_coin_);
    auto balances = co_await account_->get_account_balance(std::move(coins), balance_params_);
    if (!balances) co_return text_error<double>(balances.error());
    for (const auto& balance : *balances) {
        if (balance.coin == settlement_coin_) co_return balance.margin_balance.value_or(balance.wallet_balance);
    }
    co_return std::unexpected("The account lists no balance of " + settlement_coin_);
}

// Kept in two places: the dated list in the trader's state for the statistics, and `drawdown_`,
// which `drawdown()` loads without going through that list.
void TradingFollower::record_drawdown(double fraction) {
    const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    trader_->state_mut().drawdowns.push_back(statistics::ValueWithTime{fraction, now});
    drawdown_.store(fraction);
}

double TradingFollower::drawdown() const { return drawdown_.load(); }

Awaitable<FollowerResult<trader::EventReceiver<records::Trade>>> TradingFollower::subscribe_trades() {
    auto subscribed = co_await trader_->subscribe_trade();
    if (!subscribed) co_return std::unexpected(subscribed.error().to_string());
    co_return std::move(*subscribed);
}

Awaitable<FollowerResult<trader::EventReceiver<trader::MarketUpdate>>> TradingFollower::subscribe_market_updates() {
    auto subscribed = co_await trader_->subscribe_market_update();
    if (!subscribed) co_return std::unexpected(subscribed.error().to_string());
    co_return std::move(*subscribed);
}

Awaitable<FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>>
TradingFollower::subscribe_order_updates() {
    auto subscribed = co_await trader_->subscribe_order_update();
    if (!subscribed) co_return std::unexpected(subscribed.error().to_string());
    co_return std::move(*subscribed);
}

// Adds to `open` without clearing it, so the callers can gather several symbols in one list.
void TradingFollower::own_open_orders(const std::vector<zq_core::domain::UnifiedGetOrder>& listed,
                                      const zq_core::domain::CurrencyPair& symbol, std::vector<OpenOrder>& open) const {
    for (const auto& order : listed) {
        // The account's other orders are the user's: the follower's stop leaves them as they are. An exit made of a
        // copy while the stream was down is known by the parent its record names.
        if (!trader_->books_order(order.client_order_id.value, order.exchange_order_id.value, order.exit_of)) continue;
        // An entry notes whether the order lacks a client order id of its own, and which copy it
        // is an exit of; that last text is empty for an order that is no exit.
        open.push_back({order.exchange_order_id.value, symbol, order.client_order_id.value.empty(),
                        order.client_order_id.value, order.exit_of ? order.exit_of->parent_client_order_id : ""});
    }
}

namespace {

// Why a list of the open orders of `symbol` with records that did not read is no list of what is open there: the
// stop and a deletion cancel what it names and take what it does not name as ended, which an order of such a record
// is not known to be.
std::string not_read_whole(const zq_core::domain::CurrencyPair& symbol,
                           const std::vector<zq_core::domain::UnreadOrderRecord>& unread) {
    return "the list of the open orders of " + platform::text::display(symbol) +
           " was not read whole: " + zq_core::domain::unread_orders_text(unread);
}

}  // namespace

// Asks once per symbol. A refusal or a record that does not read fails the whole call, and what
// earlier symbols gave is not returned, so a caller cannot take a partial list for a full one.
Awaitable<FollowerResult<std::vector<OpenOrder>>> TradingFollower::open_orders(
    std::vector<zq_core::domain::CurrencyPair> symbols) {
    std::vector<OpenOrder> open;
    for (const auto& symbol : symbols) {
        auto listed = co_await account_->get_open_orders(symbol, std::nullopt);
        if (!listed) co_return text_error<std::vector<OpenOrder>>(listed.error());
        if (!listed->unread.empty()) co_return std::unexpected(not_read_whole(symbol, listed->unread));
        own_open_orders(*listed, symbol, open);
    }
    co_return open;
}

// The patient form of `open_orders`: a refusal that may pass is asked again, until the retries are
// spent or the run ends. Each symbol has its own count and first wait. `first_refused` lets the
// caller act on the orders it knows without waiting for the list.
Awaitable<FollowerResult<std::vector<OpenOrder>>> TradingFollower::open_orders_after_leaving(
    std::vector<zq_core::domain::CurrencyPair> symbols, WithoutTheList first_refused) {
    const platform::async::StopToken run_ended = waiting().run_ended();
    std::vector<OpenOrder> open;
    for (const auto& symbol : symbols) {
        const std::string what = "The list of the open orders of " + platform::text::display(symbol);
        std::chrono::nanoseconds own_wait = kChangeRetry.first_wait;
        for (int attempt = 1;; ++attempt) {
            auto listing = account_->get_open_orders(symbol, std::nullopt);
            auto listed = co_await std::move(listing);
            if (listed && listed->unread.empty()) {
                own_open_orders(*listed, symbol, open);
                break;
            }
            if (first_refused) {
                // Emptied before it is called, so it runs once at most, however many refusals or
                // symbols follow. It comes ahead of the pause, which would otherwise delay what it
                // does.
                auto without = std::exchange(first_refused, nullptr);
                co_await without();
            }
            // Asked again, a list with records that do not read would not read either: what the follower knows was
            // cancelled by its ids, and what the list could not read is said.
            if (listed) co_return std::unexpected(not_read_whole(symbol, listed->unread));
            const auto wait = zq_core::client::rest::retry_wait(listed.error(), kChangeRetry, attempt, own_wait);
            if (!wait) {
                std::string why = listed.error().to_string();
                if (attempt > 1)
                    why += " (refused " + refused_for(listed.error()) + " " + std::to_string(attempt) + " times)";
                co_return std::unexpected(std::move(why));
            }
            KN_LOG_INFO(log_target, "{}{} was refused {}: asked again in {}", prefix_, what,
                        refused_for(listed.error()), zq_core::client::rest::wait_text(*wait));
            own_wait *= 2;
            auto waiting_out = wait_to_send_again(wait->pause, run_ended);
            if (!co_await std::move(waiting_out)) {
                co_return std::unexpected(listed.error().to_string() + " (not asked again: the run ended first)");
            }
        }
    }
    co_return open;
}

// Drawn from the trader's own records without a request to the exchange, so it also serves when
// the list cannot be had. Orders that the trader does not book as the follower's are passed over.
std::vector<UnfinishedOrder> TradingFollower::unfinished_orders() const {
    std::vector<UnfinishedOrder> orders;
    for (const auto& order : trader_->unfinished_orders()) {
        if (!trader_->books_order(order.client_order_id, order.exchange_order_id, order.exit_of)) continue;
        const bool exit = order.exit_of.has_value();
        // What is left to fill is the size less the filled part, as in 0.01 - 0.004 = 0.006, and
        // is held at zero if more was filled than asked. The flag after it is true for an order
        // that can open a position, being neither an exit nor reduce-only.
        orders.push_back({order.exchange_order_id, order.client_order_id, order.symbol, exit, order.side,
                          std::max(0.0, zq_core::utils::decimal_difference(order.size, order.filled_size)),
                          !exit && !order.is_reduce_only, exit ? order.exit_of->parent_client_order_id : ""});
    }
    return orders;
}

Awaitable<FollowerResult<std::vector<OpenPosition>>> TradingFollower::open_positions(
    std::vector<zq_core::domain::CurrencyPair> symbols) {
    co_return positions(symbols);
}

// Lists what the trader has booked, a long as Buy and a short as Sell, so a symbol held on both
// sides gives two entries and a flat one none. One unreadable symbol fails the whole list. The log
// lines use it as well, which is why it is not a coroutine.
FollowerResult<std::vector<OpenPosition>> TradingFollower::positions(
    const std::vector<zq_core::domain::CurrencyPair>& symbols) const {
    std::vector<OpenPosition> open;
    for (const auto& symbol : symbols) {
        auto held = trader_->position(symbol);
        if (!held) return std::unexpected(held.error().message());
        if (held->long_.quantity > 0) open.push_back({symbol, zq_core::domain::OrderSide::Buy, held->long_.quantity});
        if (held->short_.quantity > 0) {
            open.push_back({symbol, zq_core::domain::OrderSide::Sell, held->short_.quantity});
        }
    }
    return open;
}

// Cancels one order and waits for the outcome, retries included, unlike `cancel_copy`, which may
// return with the cancel still waiting.
Awaitable<FollowerResult<CancelOutcome>> TradingFollower::cancel_order(OpenOrder order) {
    if (order.exit) exits_.cancelling(order.order_id);
    OrderChange change;
    // An order whose exchange id is not known yet is addressed by its client order id.
    const bool by_client_id = order.order_id.empty();
    if (by_client_id) {
        change.order = zq_core::domain::ClientOrderId(order.client_order_id);
    } else {
        change.order = zq_core::domain::ExchangeOrderId(order.order_id);
    }
    change.symbol = order.symbol;
    change.what = std::string(order.exit ? "The cancel of the exit " : "The cancel of order ") +
                  (by_client_id ? order.client_order_id : order.order_id) + " (" +
                  platform::text::display(order.symbol) + ")";
    auto cancelling = change_to_end(std::move(change));
    auto cancelled = co_await std::move(cancelling);
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    co_return cancel_outcome(*cancelled);
}

// Cancels a copy by its client order id and reports through `ended`. When the follower is stopped
// while the cancel waits, `ended` is not called, because the stop takes the order over; a deletion
// or the end of the run reports a failure.
Awaitable<void> TradingFollower::cancel_copy(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                             CopyCancelEnded ended) {
    OrderChange change;
    change.order = zq_core::domain::ClientOrderId(client_order_id);
    change.what = "The cancel of the copy " + client_order_id + " (" + platform::text::display(symbol) + ")";
    // Moved after the text above has been made from it.
    change.symbol = std::move(symbol);
    change.ended = [ended](FollowerResult<Changed> cancelled) {
        if (!cancelled) {
            ended(std::unexpected(std::move(cancelled.error())));
            return;
        }
        ended(cancel_outcome(*cancelled));
    };
    // The stop cancels the follower's open orders, its copies among them; a deletion leaves them as they are.
    change.dropped = [this, what = change.what, ended](Departure departure) {
        if (departure == Departure::Stopped) {
            KN_LOG_INFO(log_target, "{}{} is not sent again: {} cancels the follower's open orders", prefix_, what,
                        departure_text(departure));
            return;
        }
        ended(std::unexpected(std::string(departure == Departure::Deleted
                                              ? "the follower was deleted before it was sent again"
                                              : "the run ended before it was sent again")));
    };
    auto changing = change_order(std::move(change));
    co_await std::move(changing);
}

// Closes one position for the stop and gives back the ids by which the closing order can be
// followed. An empty `ClosingOrder` means that the close succeeded without an order being sent.
Awaitable<FollowerResult<ClosingOrder>> TradingFollower::close_position(OpenPosition position) {
    const auto left = unclosable(position.side, position.quantity, position.symbol);
    if (left) warn_unclosable(*left, "the stop's close");
    const std::string what = std::string("The stop's close of the ") +
                             (position.side == zq_core::domain::OrderSide::Buy ? "long " : "short ") +
                             platform::text::display(position.symbol) + " position (" +
                             platform::text::float_display(position.quantity) + ")";
    const Placement place = [this, position] {
        return strategy::common::close_order(*strategy_, position.side, position.quantity, position.symbol,
                                             {prefix_, true});
    };
    // The end of the run, not the departure, cuts the waits short: by now the follower may have
    // left the table, and its position still has to be closed.
    auto placing = place_in_time(place, what, position.symbol, waiting().run_ended());
    Placed closed = co_await std::move(placing);
    if (closed.made) co_return ClosingOrder{closed.order_id, {}, std::nullopt};
    if (!closed.answer) {
        // An order that may have been sent is no error here: its client order id goes back with
        // the reason, so that the caller can go on following it.
        if (closed.unknown()) co_return ClosingOrder{closed.order_id, {}, closed.answer.error().message()};
        co_return std::unexpected(closed.answer.error().message() + closed.unsent);
    }
    if (!*closed.answer) co_return ClosingOrder{};
    co_return ClosingOrder{std::move((*closed.answer)->client_order_id.value),
                           std::move((*closed.answer)->exchange_order_id.value), std::nullopt};
}

Awaitable<FollowerResult<trader::FollowedOrder>> TradingFollower::follow_order(zq_core::domain::OrderId order,
                                                                               zq_core::domain::CurrencyPair symbol) {
    auto followed = co_await trader_->follow_order(std::move(order), std::move(symbol));
    if (!followed) co_return std::unexpected(followed.error().message());
    co_return *followed;
}

bool TradingFollower::stream_behind() const { return trader_->order_stream_behind(); }

bool TradingFollower::stream_down() const { return trader_->order_stream_down(); }

std::uint64_t TradingFollower::stream_recoveries() const { return trader_->order_stream_recoveries(); }

// Errors come back as text, as from the other calls that pass through to the trader.
Awaitable<FollowerResult<void>> TradingFollower::catch_up(zq_core::domain::CurrencyPair symbol, bool ask_again) {
    auto asking = trader_->catch_up_orders(std::move(symbol), ask_again);
    auto asked = co_await std::move(asking);
    if (!asked) co_return std::unexpected(asked.error().message());
    co_return FollowerResult<void>{};
}

std::uint64_t TradingFollower::order_updates_published() const { return trader_->order_updates_published(); }

// An update can overtake the answer to the placement it belongs to. For an exit the copy's
// placement counts, so the parent's id is asked about too.
bool TradingFollower::waits_for_placement(const zq_core::domain::UnifiedOrderUpdate& update) const {
    return trader_->placing(update.client_order_id) ||
           (update.exit_of && trader_->placing(update.exit_of->parent_client_order_id));
}

// The trader is closed first and the account's own client after it, if there is one.
Awaitable<void> TradingFollower::close() {
    co_await trader_->close();
    if (account_) co_await account_->close();
}

// Builds the trader, then the strategy on it, then a second client for the account's own calls.
// The credentials are copied for the trader and moved into the client, their last use. Any failure
// ends the building with a status for the caller's answer.
Awaitable<std::expected<std::shared_ptr<Follower>, FollowerFailure>> build_trading_follower(
    TraderFactory exchange_trader, zq_core::domain::ExchangeCredentials credentials, records::LiveStrategyParams params,
    Params settings) {
    // Read here, like the prefix, because `params` is moved into the strategy further down.
    const zq_core::domain::Exchange exchange = params.exchange;
    std::string prefix = records::account_prefix(params);
    auto trader = co_await exchange_trader(credentials, params);
    if (!trader)
        co_return std::unexpected(
            exchange_failure("Failed to create a trader: " + trader.error().message(), trader.error()));
    // A follower that is not built keeps nothing of its trader open.
    auto strategy = co_await strategy::LiveStrategy::create(*trader, std::move(params));
    if (!strategy) {
        // Closed before the failure is returned: the trader exists by now, and no follower will be
        // there to close it.
        co_await (*trader)->close();
        co_return std::unexpected(
            exchange_failure("Failed to create a strategy: " + strategy.error().message(), strategy.error()));
    }
    // The instrument list the account's client loads once, for its own lookups.
    constexpr std::size_t kAccountCacheCapacity = 16;
    auto client = co_await ri_vevizidav::client::create_rest_client(
        std::move(credentials), zq_core::domain::new_string_cache(kAccountCacheCapacity));
    if (!client) {
        // The same holds here: the trader is still this function's to close, as it passes to the
        // follower at the very end.
        co_await (*trader)->close();
        co_return std::unexpected(
            exchange_failure("Failed to create a trader: " + client.error().message(), client.error()));
    }
    std::optional<zq_core::domain::ExtraParams> balance_params;
    // A prefix test, so it covers any written name that begins this way; for the others the
    // balance is asked without extra parameters.
    if (zq_core::domain::exchange_written(exchange).starts_with("bybit")) {
        balance_params = zq_core::domain::ExtraParams{{"account_type", "UNIFIED"}};
    }
    const zq_core::domain::CurrencyPair symbol(settings.symbol.base, settings.symbol.quote);
    std::shared_ptr<Follower> follower = std::make_shared<TradingFollower>(
        std::move(*strategy), std::move(*trader),
        std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient>(std::move(*client)),
        trader::settlement_coin(exchange, symbol), std::move(balance_params), std::move(prefix));
    co_return follower;
}

}  // namespace kestrelon::server
