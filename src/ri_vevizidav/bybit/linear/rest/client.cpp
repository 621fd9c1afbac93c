#include "ri_vevizidav/bybit/linear/rest/client.h"

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "zq_core/utils/cached_record.h"
#include "ri_vevizidav/bybit/linear/rest/request_parts.h"

namespace ri_vevizidav::bybit::linear::rest {

namespace json = platform::json;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

namespace {

using InstrumentTable = std::unordered_map<std::string, models::GetFuturesSymbolData>;

InstrumentTable instrument_table(const models::GetFuturesSymbolResult& result) {
    InstrumentTable table;
    table.reserve(result.list.size());
    for (const auto& data : result.list) table.insert_or_assign(data.symbol, data);
    return table;
}

}  // namespace

Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    std::string id = client_id ? std::move(*client_id) : default_client_id(api_type);
    const std::uint64_t window = recv_window.value_or(HeadersBuilderBybit::default_recv_window);

    std::string base_url;
    if (settings.rest_host) {
        base_url = *settings.rest_host;
    } else {
        auto host = get_url(api_type, environment, EndpointKind::Rest);
        if (!host) co_return std::unexpected(std::move(host.error()));
        base_url = std::string(*host);
    }
    auto key = symbol_info_cache_key(api_type, environment, EndpointKind::Rest, symbol_info_cache_suffix);
    if (!key) co_return std::unexpected(std::move(key.error()));
    if (!cache) co_return std::unexpected(GeneralError("No cache given for the symbol info"));

    ExchangeErrorHandler handler(false, id, exchange_value);
    HeadersBuilderBybit builder(api_type, std::move(api_key), std::move(api_secret), window);
    RestClient rest_client(std::move(handler), std::move(builder), std::move(settings.rest));

    auto cached = zq_core::utils::cached_record<models::GetFuturesSymbolResult>(*cache, *key, detail::log_target);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    models::GetFuturesSymbolResult instruments;
    if (*cached) {
        instruments = std::move(**cached);
    } else {
        std::optional<CurrencyPair> no_symbol;
        std::optional<ExtraParams> no_params;
        auto fetched = co_await get_symbol_info(base_url, rest_client, std::move(no_symbol), std::move(no_params));
        if (!fetched) co_return std::unexpected(std::move(fetched.error()));
        instruments = std::move(*fetched);
        auto stored = cache->set(*key, json::to_string(instruments));
        if (!stored) co_return std::unexpected(std::move(stored.error()));
    }

    auto unified = models::to_unified_symbol_info(instruments);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    Client client(std::move(rest_client), std::move(base_url), std::move(id), instrument_table(instruments),
                  std::move(*unified));
    co_return std::move(client);
}

Task<models::GetFuturesSymbolResult> get_symbol_info(const std::string& base_url, const RestClient& client,
                                                     std::optional<CurrencyPair> symbol,
                                                     std::optional<ExtraParams> extra_params) {
    QueryParams params{{"category", "linear"}};
    if (symbol) params["symbol"] = symbol->to_symbol();
    if (extra_params) {
        for (const auto& [key, value] : *extra_params) {
            if (key == "baseCoin" || key == "cursor") {
                params[key] = value;
            } else if (key == "limit") {
                auto limit = detail::check_limit(value);
                if (!limit) co_return std::unexpected(std::move(limit.error()));
                params[key] = value;
            }
        }
    }
    auto uri = build_url(base_url, "/v5/market/instruments-info", params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::string description = "Get symbol info";
    std::optional<zq_core::client::rest::ExtraParams> no_extra;
    auto reply = co_await client.get(std::move(address), std::nullopt, std::move(no_extra), "get_symbol_info",
                                     std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response("get_symbol_info", *reply);
    auto body = detail::read_body<models::Response<models::GetFuturesSymbolResult>>(*reply, "symbol info");
    if (!body) co_return std::unexpected(std::move(body.error()));
    co_return std::move(body->result);
}

Result<std::string> Client::url(std::string_view path, const QueryParams* params) const {
    return build_url(base_url_, path, params);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    std::string key = symbol->to_symbol();
    const auto found = unified_symbol_info_.find(key);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + key));
    }
    SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange_value) + " does not support get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::bybit::linear::rest

void platform::text::Debug<ri_vevizidav::bybit::linear::rest::Client>::write(
    std::string& out, const ri_vevizidav::bybit::linear::rest::Client& c) {
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}
