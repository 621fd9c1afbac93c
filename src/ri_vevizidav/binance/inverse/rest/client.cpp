/*
 * Opens the COIN-M client and answers symbol lookups by handing both to code shared with other
 * Binance markets, adding what is particular to this one: its market description, its
 * exchange-information type and the conversion to the unified symbol table.
 */
#include "ri_vevizidav/binance/inverse/rest/client.h"

#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"

namespace ri_vevizidav::binance::inverse::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    // The conversion can fail, for instance on a symbol without LOT_SIZE, so it yields an expected
    // value and not a bare table.
    const auto convert = [](const models::SymbolInfoResult& info) { return models::to_unified_symbol_info(info); };
    return open_client<Client, models::SymbolInfoResult>(market, std::move(api_key), std::move(api_secret), environment,
                                                         std::move(client_id), recv_window, std::move(cache),
                                                         std::move(settings), convert);
}

// A plain function, not a task: it awaits nothing. The extra parameters are ignored.
Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    return futures::find_symbol_info<detail::Market>(*this, symbol);
}

}  // namespace ri_vevizidav::binance::inverse::rest

void platform::text::Debug<ri_vevizidav::binance::inverse::rest::Client>::write(
    std::string& out, const ri_vevizidav::binance::inverse::rest::Client& c) {
    ri_vevizidav::binance::write_client_debug(out, c);
}
