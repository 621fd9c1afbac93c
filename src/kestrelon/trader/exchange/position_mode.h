#pragma once

// Whether an account trades in the position mode its trader expects (one-way or hedge): a Bybit linear account
// symbol by symbol, and whether it is a unified trading account; an account whose market tells one mode for the
// whole market (UnifiedRestClient::tells_position_mode: Binance's, OKX's and Gate.io's futures) by asking it. The
// mode of a Bybit symbol is the last position record Bybit lists for it: position index 0 is one-way, any other
// hedge at construction; the later check knows hedge mode only by its two sides, 1 and 2, and lets any other index
// pass. Log target "kestrelon::trader::exchange_trader".

#include <chrono>
#include <expected>
#include <memory>
#include <vector>

#include "kestrelon/trader/exchange/exchange_access.h"
#include "platform/async/executor.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::trader {

// True for a unified trading account (unifiedMarginStatus 3 or 4); the client's error unchanged.
platform::async::Awaitable<std::expected<bool, zq_core::domain::GeneralError>> is_unified_account(
    const LinearAccount& account);

// Fails with the client's error, with "The account trades BTCUSDT in one-way mode, but this run asks for hedge
// mode (hedge_mode=True): switch the account's position mode or the run's hedge_mode" (and the other way round:
// "... in hedge mode, but this run asks for one-way mode (hedge_mode=False): ..."), or, when Bybit lists no
// position for the symbol, "No position listed for BTCUSDT: its position mode is unknown". The account of a
// copy-trading follower (`follower`) takes the mode of the leader's run: "The account trades BTCUSDT in hedge mode,
// but the leader's run trades in one-way mode (hedge_mode=False): switch the account's position mode to one-way mode
// to follow it".
platform::async::Awaitable<std::expected<void, zq_core::domain::GeneralError>> check_position_mode(
    const LinearAccount& account, zq_core::domain::CurrencyPair symbol, bool hedge_mode, bool follower = false);

// The mode of an account whose market tells it (`rest.tells_position_mode()`; nothing is asked otherwise) against
// `hedge_mode`: fails with "Failed to read the account's position mode: <the client's error>", or with "The account
// trades binance_inverse in one-way mode, but hedge_mode=True asks for hedge mode: switch the account's position
// mode or hedge_mode" (and the other way round); a copy-trading follower's (`follower`) as check_position_mode
// says it, naming the market.
platform::async::Awaitable<std::expected<void, zq_core::domain::GeneralError>> check_account_position_mode(
    const ri_vevizidav::client::UnifiedRestClient& rest, bool hedge_mode, bool follower = false);

// The later check of a running trader: after `delay`, each symbol once, in order. A failed request is logged at
// WARN and the next symbol checked; a contradiction (index 0 with hedge mode expected, 1 or 2 with one-way) is
// logged at ERROR ("Contradicting account position modes. Assigned mode: ...") and ends the check; a symbol
// without positions is skipped with a WARN.
platform::async::Awaitable<void> verify_position_modes(std::shared_ptr<const LinearAccount> account,
                                                       std::vector<zq_core::domain::CurrencyPair> symbols,
                                                       bool hedge_mode, std::chrono::milliseconds delay);

}  // namespace kestrelon::trader
