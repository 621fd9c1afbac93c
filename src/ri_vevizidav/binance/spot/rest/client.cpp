// Binance's two spot markets: the client's instances and what Binance's spot exchange information gives them.

#include "ri_vevizidav/binance/spot/rest/client_definitions.h"
#include "ri_vevizidav/binance/spot/models/symbol_rules.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::binance::spot::rest {

namespace detail {

// An error that wraps no ExchangeError, such as a refusal by the client itself, gives a null
// pointer and counts as false. Only the code decides; the message text is not compared.
bool nothing_open(const GeneralError& error) {
    const auto* exchange_error = error.find<zq_core::domain::ExchangeError>();
    return exchange_error != nullptr && exchange_error->code == -2011;
}

}  // namespace detail

std::expected<binance::models::SymbolInfoMap, GeneralError> BinanceSpotVenue::to_unified_symbol_info(
    const SymbolInfoResult& info, zq_core::domain::Exchange exchange) {
    // The namespace qualifier is needed: inside this member the bare name would find the member
    // itself and recurse.
    return models::to_unified_symbol_info(info, exchange);
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> BinanceSpotVenue::get_order_book_snapshot(
    const Connection& connection, zq_core::domain::Exchange exchange, const binance::models::SymbolInfoMap& symbols,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) {
    return binance::get_order_book_snapshot(connection, "/api/v3/depth", exchange, symbols, std::move(symbol),
                                            std::move(extra_params));
}

// The header declares both instances extern, so units that include it generate no members
// implicitly and link against explicit instantiations like these.
template class Client<SpotMarket>;
template class Client<MarginMarket>;

}  // namespace ri_vevizidav::binance::spot::rest
