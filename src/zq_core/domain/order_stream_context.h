#pragma once

// What the consumer of an account's order stream lends the stream's reading of records: where its lines go, the
// market's symbol information when the consumer holds it already, and the consumer's own symbols, the fallback for
// a record whose symbol the market's list lacks. `stream_symbol` is that lookup, the one every order stream's reading
// makes.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/symbol_info.h"

namespace zq_core::domain {

struct OrderStreamContext {
    // The target of the reading's lines ("Order update of order <id> skipped: <why>", "Received operation websocket
    // response: ..."); empty: the stream's own.
    std::string log_target;
    // The market's symbol information by the market's own symbol text ("BTCUSDT"); none: loaded when the stream
    // opens.
    std::optional<std::unordered_map<std::string, UnifiedSymbolInfo>> market_symbols;
    // Looked up by the pair a record's symbol splits into at "USDT" ("BTCUSDT": BTC/USDT) when the market's list
    // has no entry for it.
    std::unordered_map<CurrencyPair, UnifiedSymbolInfo> own_symbols;
    // Begins the stream's reconnection lines, for a consumer that has several streams alike (a copy-trading
    // follower's account: `[follower "<user id>"] `); empty for none.
    std::string line_prefix;
    // Told each time the stream's connection drops (before it connects again): from then on the account's orders are
    // not pushed until the stream is subscribed again (its `resumed` mark). Empty: nobody is told.
    std::function<void()> on_dropped;
};

// The symbol information of a record's symbol text: the market's entry under it, else the consumer's own entry
// under the pair the text splits into at its first "USDT" ("BTCUSDT": BTC/USDT); none when neither has one.
const UnifiedSymbolInfo* stream_symbol(const std::string& symbol,
                                       const std::unordered_map<std::string, UnifiedSymbolInfo>& market_symbols,
                                       const std::unordered_map<CurrencyPair, UnifiedSymbolInfo>& own_symbols);

}  // namespace zq_core::domain
