#include "ri_vevizidav/binance/inverse/rest/client.h"

#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/client_setup.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"
#include "ri_vevizidav/binance/rest/symbol_info_loader.h"

namespace ri_vevizidav::binance::inverse::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto setup = client_setup(api_type, exchange_value, std::move(api_key), std::move(api_secret), environment,
                              std::move(client_id), recv_window, cache, std::move(settings.rest), settings.rest_host,
                              symbol_info_cache_suffix);
    if (!setup) co_return std::unexpected(std::move(setup.error()));

    auto fetch = [&]() { return get_symbol_info(setup->base_url, setup->rest_client); };
    auto loaded = co_await load_symbol_info<models::SymbolInfoResult>(
        *cache, setup->cache_key,
        [](const models::SymbolInfoResult& info) { return models::to_unified_symbol_info(info); }, fetch,
        detail::log_target);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));

    Client client(std::move(*setup), symbol_table(loaded->information.symbols), std::move(loaded->unified));
    co_return std::move(client);
}

Task<models::SymbolInfoResult> get_symbol_info(const std::string& base_url, const RestClient& client) {
    return futures::exchange_information<detail::Market, models::SymbolInfoResult>(base_url, client, QueryParams{});
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    return futures::find_symbol_info<detail::Market>(*this, symbol);
}

}  // namespace ri_vevizidav::binance::inverse::rest

void platform::text::Debug<ri_vevizidav::binance::inverse::rest::Client>::write(
    std::string& out, const ri_vevizidav::binance::inverse::rest::Client& c) {
    ri_vevizidav::binance::write_client_debug(out, c);
}
