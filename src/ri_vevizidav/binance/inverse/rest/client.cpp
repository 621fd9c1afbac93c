#include "ri_vevizidav/binance/inverse/rest/client.h"

#include "platform/log/log.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/client_setup.h"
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
    QueryParams params;
    const zq_core::utils::HmacSha256Key no_key("");
    auto uri = signed_url(base_url, "/dapi/v1/exchangeInfo", params, no_key, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await binance::send(client, Method::Get, std::move(*uri), "get_symbol_info", "Get Exchange Info",
                                        detail::log_target);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return detail::read_body<models::SymbolInfoResult>(*reply, "symbol info");
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    const auto found = unified_symbol_info_.find(symbol->to_exchange_symbol(exchange_value));
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + symbol->to_symbol()));
    }
    SymbolInfoMap one;
    one.emplace(symbol->to_symbol(), found->second);
    return one;
}

}  // namespace ri_vevizidav::binance::inverse::rest

void platform::text::Debug<ri_vevizidav::binance::inverse::rest::Client>::write(
    std::string& out, const ri_vevizidav::binance::inverse::rest::Client& c) {
    ri_vevizidav::binance::write_client_debug(out, c);
}
