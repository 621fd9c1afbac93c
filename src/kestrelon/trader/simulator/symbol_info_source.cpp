/*
 * Builds a lookup source over a fixed table, answering an unlisted symbol with an error value.
 */
#include "kestrelon/trader/simulator/symbol_info_source.h"

#include <memory>
#include <utility>

#include "platform/text/display.h"

namespace kestrelon::trader {

using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedSymbolInfo;

GeneralError symbol_info_not_found(const CurrencyPair& symbol) {
    return GeneralError("Failed to find symbol info for '" + platform::text::display(symbol) + "'");
}

SymbolInfoSource symbol_info_from_table(std::unordered_map<CurrencyPair, UnifiedSymbolInfo> table) {
    // Copies of the returned function share this one table, which is const and so needs no lock.
    auto shared = std::make_shared<const std::unordered_map<CurrencyPair, UnifiedSymbolInfo>>(std::move(table));
    // The captured pointer lives in the function object, not the coroutine frame, so the source
    // must outlive a pending lookup.
    return [shared](CurrencyPair symbol) -> platform::async::Awaitable<std::expected<UnifiedSymbolInfo, GeneralError>> {
        const auto found = shared->find(symbol);
        if (found == shared->end()) co_return std::unexpected(symbol_info_not_found(symbol));
        co_return found->second;
    };
}

}  // namespace kestrelon::trader
