/*
 * Splits symbol texts into base and quote and writes pairs in the spelling each exchange market
 * expects. Writing takes the form from the exchange's row and builds on to_symbol; the JSON reader
 * uses the same splitter as other callers, with its own delimiter list.
 */
#include "zq_core/domain/currency_pair.h"

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain {

std::expected<CurrencyPair, GeneralError> CurrencyPair::from_delimited_symbol(std::string_view symbol,
                                                                              std::span<const char> delimiters) {
    // List order wins over position in the text: with '/', '-', '_' the symbol "A_B-C" splits at
    // "-" into "A_B" and "C".
    for (const char delimiter : delimiters) {
        const auto first = symbol.find(delimiter);
        if (first == std::string_view::npos) continue;
        const std::string_view rest = symbol.substr(first + 1);
        const auto second = rest.find(delimiter);
        // Without a second delimiter `second` is npos and substr takes the whole rest. Either part
        // may come out empty: "-USDT" gives an empty base and is no error.
        return CurrencyPair(std::string(symbol.substr(0, first)), std::string(rest.substr(0, second)));
    }
    std::string message = "Invalid symbol: ";
    message.append(symbol);
    return std::unexpected(GeneralError(std::move(message)));
}

std::string CurrencyPair::to_symbol(std::optional<char> delimiter) const {
    std::string out = base;
    if (quote.empty()) return out;
    if (delimiter) out.push_back(*delimiter);
    out.append(quote);
    return out;
}

std::string CurrencyPair::to_exchange_symbol(Exchange exchange) const {
    switch (exchange_row(exchange).symbol_form) {
        case SymbolForm::Joined: break;
        case SymbolForm::Dashed: return to_symbol('-');
        case SymbolForm::Underscored: return to_symbol('_');
        case SymbolForm::Slashed: return to_symbol('/');
        case SymbolForm::DashedSwap: return to_symbol('-') + "-SWAP";
        case SymbolForm::JoinedPerpetual: {
            std::string symbol = to_symbol();
            // Only an exact USD quote takes the suffix: BTC/USD gives BTCUSD_PERP, BTC/USDT stays
            // BTCUSDT.
            if (quote == "USD") symbol.append("_PERP");
            return symbol;
        }
        case SymbolForm::XbtContract: {
            // Only the base BTC is renamed, and the M depends on the quote alone: ETH/USD gives
            // ETHUSDM, while BTC/USDC gives XBTUSDC.
            std::string symbol = base == "BTC" ? "XBT" + quote : to_symbol();
            if (quote == "USD" || quote == "USDT") symbol.push_back('M');
            return symbol;
        }
    }
    return to_symbol();
}

}  // namespace zq_core::domain

platform::json::Result platform::json::Reader<zq_core::domain::CurrencyPair>::read(ValueRef value,
                                                                                   zq_core::domain::CurrencyPair& out) {
    if (!value.is_string()) return std::unexpected(detail::type_error(value, expecting()));
    auto pair = zq_core::domain::CurrencyPair::from_delimited_symbol(
        value.as_string(), std::span<const char>(zq_core::domain::currency_pair_json_delimiters));
    // The splitter's own message is dropped for a JSON error that names the offending value and
    // the expected form.
    if (!pair) {
        return std::unexpected(detail::value_error(value, Unexpected::string(value.as_string()), expecting()));
    }
    out = std::move(*pair);
    return {};
}
