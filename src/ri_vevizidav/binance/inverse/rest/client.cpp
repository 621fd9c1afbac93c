#include "ri_vevizidav/binance/inverse/rest/client.h"

#include <openssl/crypto.h>

#include "platform/log/log.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/symbol_info_loader.h"

namespace ri_vevizidav::binance::inverse::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    std::string id = client_id ? std::move(*client_id) : default_client_id(api_type);
    const std::uint64_t window = recv_window.value_or(HeadersBuilderBinance::default_recv_window);
    zq_core::utils::HmacSha256Key rkey(api_secret);
    OPENSSL_cleanse(api_secret.data(), api_secret.size());

    auto host = get_url(api_type, environment, EndpointKind::Rest);
    if (!host) co_return std::unexpected(std::move(host.error()));
    std::string base_url = settings.rest_host ? *settings.rest_host : std::string(*host);
    auto key = symbol_info_cache_key(api_type, environment, EndpointKind::Rest, symbol_info_cache_suffix);
    if (!key) co_return std::unexpected(std::move(key.error()));
    if (!cache) co_return std::unexpected(GeneralError("No cache given for the symbol info"));

    ExchangeErrorHandler handler(false, id, exchange_value);
    HeadersBuilderBinance builder(api_type, std::move(api_key), window);
    RestClient rest_client(std::move(handler), std::move(builder), std::move(settings.rest));

    auto fetch = [&]() { return get_symbol_info(base_url, rest_client); };
    auto loaded = co_await load_symbol_info<models::SymbolInfoResult>(
        *cache, *key, [](const models::SymbolInfoResult& info) { return models::to_unified_symbol_info(info); }, fetch,
        detail::log_target);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));

    SymbolTable table;
    table.reserve(loaded->information.symbols.size());
    for (auto& data : loaded->information.symbols) {
        std::string symbol = data.symbol;
        table.insert_or_assign(std::move(symbol), std::move(data));
    }
    Client client(std::move(rest_client), std::move(base_url), std::move(id), std::move(rkey), std::move(table),
                  std::move(loaded->unified));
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

Result<std::string> Client::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url_, path, params, rkey_, signing);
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
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field_with("rkey", [](std::string& o) { o.append("HMAC_SHA256"); })
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}
