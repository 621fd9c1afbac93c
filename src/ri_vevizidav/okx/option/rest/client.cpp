#include "ri_vevizidav/okx/option/rest/client.h"

#include "platform/log/log.h"
#include "platform/net/http/endpoint_overrides.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"
#include "ri_vevizidav/okx/models/option_conversion.h"

namespace ri_vevizidav::okx::option::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

Task<Client> Client::create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                            std::string api_passphrase, std::optional<std::string> client_id, Environment environment,
                            ClientSettings settings) {
    if (auto supported = check_environment(environment); !supported) {
        co_return std::unexpected(std::move(supported.error()));
    }
    // A malformed override setting would send this client's requests to the real exchange.
    if (auto overrides = platform::net::http::check_endpoint_overrides(); !overrides) {
        co_return std::unexpected(GeneralError(std::move(overrides.error())));
    }
    if (!cache) co_return std::unexpected(GeneralError("No cache given for the symbol info"));
    std::string id = client_id ? std::move(*client_id) : default_client_id(api_type);
    auto host = get_url(api_type, environment, EndpointKind::Rest);
    if (!host) co_return std::unexpected(std::move(host.error()));
    std::string base_url = settings.rest_host ? *settings.rest_host : std::string(*host);
    auto key = symbol_info_cache_key(api_type, environment, EndpointKind::Rest, symbol_info_cache_suffix);
    if (!key) co_return std::unexpected(std::move(key.error()));

    ExchangeErrorHandler handler(false, id, exchange_value);
    HeadersBuilderOkx builder(api_type, std::move(api_key), std::move(api_secret), std::move(api_passphrase));
    RestClient rest_client(std::move(handler), std::move(builder), std::move(settings.rest));

    auto instruments = co_await load_instruments(rest_client, base_url, environment, "OPTION", *cache, *key,
                                                 log_target, instrument_families);
    if (!instruments) co_return std::unexpected(std::move(instruments.error()));
    auto unified = models::to_unified_option_symbol_info(*instruments, exchange_value);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    Client client(std::move(rest_client), std::move(base_url), std::move(id), environment,
                  models::instrument_table(*instruments), std::move(*unified));
    co_return std::move(client);
}

Result<std::string> Client::url(std::string_view path, const QueryParams* params, const QueryLists* lists) const {
    return build_url(base_url_, path, params, lists);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>& extra_params) const {
    if (!symbol) return unified_symbol_info_;
    auto id = option_instrument_id(*symbol, extra_params);
    if (!id) return std::unexpected(std::move(id.error()));
    const auto found = unified_symbol_info_.find(*id);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + *id));
    }
    SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    QueryLists lists;
    if (currencies) lists["ccy"] = std::move(*currencies);
    auto answer = co_await get_records<models::GetBalanceResult>(route(), "/api/v5/account/balance", nullptr, &lists,
                                                                 "get_account_balance", "Get Balance",
                                                                 "Unable to parse balance: ");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, exchange_value);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair>,
                                                                               std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::display(exchange_value) + " API does not support get open positions yet!"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange_value) + " does not support get_order_book_snapshot"));
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange_value) + " has yet to implement get_funding_rate"));
}

}  // namespace ri_vevizidav::okx::option::rest

void platform::text::Debug<ri_vevizidav::okx::option::rest::Client>::write(
    std::string& out, const ri_vevizidav::okx::option::rest::Client& c) {
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field("env", c.env())
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}
