/*
 * Looks a symbol up by its exact text, then by pair; the pointer returned is into the caller's map
 * and lasts only as long as that entry.
 */
#include "zq_core/domain/order_stream_context.h"

namespace zq_core::domain {

const UnifiedSymbolInfo* stream_symbol(const std::string& symbol,
                                       const std::unordered_map<std::string, UnifiedSymbolInfo>& market_symbols,
                                       const std::unordered_map<CurrencyPair, UnifiedSymbolInfo>& own_symbols) {
    if (const auto found = market_symbols.find(symbol); found != market_symbols.end()) return &found->second;
    const auto usdt = symbol.find("USDT");
    if (usdt == std::string::npos) return nullptr;
    // Whatever follows the first "USDT" is dropped: "BTCUSDT-X" also looks up BTC/USDT.
    const CurrencyPair pair(symbol.substr(0, usdt), "USDT");
    if (const auto found = own_symbols.find(pair); found != own_symbols.end()) return &found->second;
    return nullptr;
}

}  // namespace zq_core::domain
