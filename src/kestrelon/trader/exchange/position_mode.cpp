/*
 * Compares the position mode an account holds with the one a trader asks for, and words the errors
 * when they differ. The two symbol-based checks share last_position_index, which separates a
 * failed request from a symbol without positions; the whole-market check asks the REST client
 * instead. The checks made up front return their finding as an error for the caller to act on. The
 * delayed check returns nothing and only logs, so its caller cannot learn the outcome from it.
 */
#include "kestrelon/trader/exchange/position_mode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kestrelon/trader/exchange/linear_account.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;

// Narrows the position request to one symbol, so that the last record of the answer belongs to the
// symbol asked about.
zq_core::domain::ExtraParams symbol_params(const CurrencyPair& symbol) {
    return {{"symbol", symbol.to_exchange_symbol(exchanges::BybitLinear)}};
}

GeneralError no_position(const CurrencyPair& symbol) {
    return GeneralError("No position listed for " + symbol.to_exchange_symbol(exchanges::BybitLinear) +
                        ": its position mode is unknown");
}

// The position index of the last record Bybit lists for the symbol; none when it lists no position.
platform::async::Awaitable<std::expected<std::optional<std::uint8_t>, GeneralError>> last_position_index(
    const LinearAccount& account, const CurrencyPair& symbol) {
    // Both parameters are references held across the suspension, so the account and the symbol
    // must outlive the awaited call.
    auto asking = account.get_position_info(symbol_params(symbol));
    auto positions = co_await std::move(asking);
    if (!positions) co_return std::unexpected(std::move(positions.error()));
    // An empty list is a successful answer with an empty optional, not an error; each caller
    // decides what it means. It also keeps back() below from being called on an empty list.
    if (positions->empty()) co_return std::optional<std::uint8_t>();
    co_return std::optional<std::uint8_t>(positions->back().position_index);
}

// The account holds `traded` (a symbol, or a whole market) in one-way mode (`one_way`) or hedge mode, and the
// other was asked for; a follower's account can only change its own mode: the leader's run is not its to change.
std::string held_mode(std::string_view traded, bool one_way) {
    return "The account trades " + std::string(traded) + " in " + (one_way ? "one-way" : "hedge") + " mode";
}

// Takes the mode the account holds and names the opposite one. This works because the callers
// reach it only after finding that the two modes differ: a one-way account (`one_way` true) means
// that hedge mode was asked for.
std::string_view asked_mode(bool one_way) {
    return one_way ? "hedge mode (hedge_mode=True)" : "one-way mode (hedge_mode=False)";
}

// Serves both the symbol check and the whole-market check, so `traded` is either an exchange
// symbol or a market's name.
GeneralError follower_contradiction(std::string_view traded, bool one_way) {
    return GeneralError(held_mode(traded, one_way) + ", but the leader's run trades in " +
                        std::string(asked_mode(one_way)) + ": switch the account's position mode to " +
                        (one_way ? "hedge" : "one-way") + " mode to follow it");
}

GeneralError contradicting_modes(const CurrencyPair& symbol, bool one_way, bool follower) {
    const std::string traded = symbol.to_exchange_symbol(exchanges::BybitLinear);
    if (follower) return follower_contradiction(traded, one_way);
    return GeneralError(held_mode(traded, one_way) + ", but this run asks for " + std::string(asked_mode(one_way)) +
                        ": switch the account's position mode or the run's hedge_mode");
}

// The two sides of a hedge-mode position; the later check lets any other non-zero index pass.
bool is_hedge_side(std::uint8_t position_index) { return position_index == 1 || position_index == 2; }

}  // namespace

platform::async::Awaitable<std::expected<bool, GeneralError>> is_unified_account(const LinearAccount& account) {
    auto asking = account.get_account_info();
    auto info = co_await std::move(asking);
    if (!info) co_return std::unexpected(std::move(info.error()));
    // Any other status is a plain false, not an error.
    co_return info->unified_margin_status == 3 || info->unified_margin_status == 4;
}

// The symbol is taken by value, so it lives in the coroutine's frame while last_position_index
// refers to it; the account is only referenced and must live until the check completes.
platform::async::Awaitable<std::expected<void, GeneralError>> check_position_mode(const LinearAccount& account,
                                                                                  CurrencyPair symbol, bool hedge_mode,
                                                                                  bool follower) {
    auto asking = last_position_index(account, symbol);
    auto index = co_await std::move(asking);
    if (!index) {
        co_return std::unexpected(index.error().context("Failed to read the " + platform::text::display(symbol) +
                                                        " position: " + index.error().to_string()));
    }
    // `index` is an optional inside an expected: the first dereference passes the request's
    // success, the second reads the number.
    if (!*index) co_return std::unexpected(no_position(symbol));
    const bool one_way = **index == 0;
    // The flags have opposite senses, so equal values are the contradiction. Index 0 gives one_way
    // true, which clashes with hedge_mode true; index 2 gives one_way false, which clashes with
    // hedge_mode false.
    if (one_way == hedge_mode) co_return std::unexpected(contradicting_modes(symbol, one_way, follower));
    co_return std::expected<void, GeneralError>{};
}

platform::async::Awaitable<std::expected<void, GeneralError>> check_account_position_mode(
    const ri_vevizidav::client::UnifiedRestClient& rest, bool hedge_mode, bool follower) {
    // A market that does not tell its mode passes without a request, so success here does not
    // prove that the modes agree.
    if (!rest.tells_position_mode()) co_return std::expected<void, GeneralError>{};
    auto asking = rest.get_hedge_mode();
    auto hedge = co_await std::move(asking);
    if (!hedge) {
        // The text is taken before the error is moved into the wrapper, because the message still
        // needs it afterwards.
        const std::string text = hedge.error().to_string();
        co_return std::unexpected(GeneralError::wrap(std::move(hedge.error()), text)
                                      .context("Failed to read the account's position mode: " + text));
    }
    // Here both flags mean hedge mode, so equal values agree, unlike in check_position_mode.
    if (*hedge == hedge_mode) co_return std::expected<void, GeneralError>{};
    const bool one_way = !*hedge;
    const std::string traded = platform::text::display(rest.exchange());
    if (follower) co_return std::unexpected(follower_contradiction(traded, one_way));
    co_return std::unexpected(GeneralError(held_mode(traded, one_way) + ", but hedge_mode=" +
                                           (hedge_mode ? "True asks for hedge" : "False asks for one-way") +
                                           " mode: switch the account's position mode or hedge_mode"));
}

// The account is shared and the symbols are owned by the coroutine, so both stay alive through the
// delay and each request even if the caller has let go of them.
platform::async::Awaitable<void> verify_position_modes(std::shared_ptr<const LinearAccount> account,
                                                       std::vector<CurrencyPair> symbols, bool hedge_mode,
                                                       std::chrono::milliseconds delay) {
    co_await platform::async::sleep(delay);
    for (const CurrencyPair& symbol : symbols) {
        auto asking = last_position_index(*account, symbol);
        auto index = co_await std::move(asking);
        if (!index) {
            KN_LOG_WARN(exchange_trader_log_target, "Failed to verify User's account's real-time mode: {}",
                        index.error().message());
            continue;
        }
        if (!*index) {
            KN_LOG_WARN(exchange_trader_log_target, "Failed to verify User's account's real-time mode: {}",
                        no_position(symbol).message());
            continue;
        }
        // Index 0 with one-way mode expected matches neither this test nor the next, and the loop
        // goes on to the following symbol.
        if (**index == 0 && hedge_mode) {
            KN_LOG_ERROR(exchange_trader_log_target,
                         "Contradicting account position modes. Assigned mode: 'Hedge', Account mode: 'One-Way'");
            co_return;
        }
        if (is_hedge_side(**index) && !hedge_mode) {
            KN_LOG_ERROR(exchange_trader_log_target,
                         "Contradicting account position modes. Assigned mode: 'One Way', Account mode: 'Hedge'");
            co_return;
        }
    }
}

}  // namespace kestrelon::trader
