/*
 * Builds the linear REST client and answers symbol lookups from what it loaded. Creation prepares
 * the signing key, the host and the REST connection, then takes the exchange information from the
 * cache or, failing that, from the exchange. The raw records become a table by symbol and the
 * converted ones a unified map, and both move into the client. Later lookups read that map without
 * a request, and URLs are signed with the key prepared at creation.
 */
#include "ri_vevizidav/binance/linear/rest/client.h"

#include <openssl/crypto.h>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "zq_core/utils/cached_record.h"
#include "ri_vevizidav/binance/linear/models/symbol_rules.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"

namespace ri_vevizidav::binance::linear::rest {

namespace json = platform::json;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

// The steps run from cheap to costly: settings, host, cache key and cache pointer are settled
// before any request is made. Each failure returns at once, so a client exists only with both
// symbol tables filled in.
Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    std::string id = client_id ? std::move(*client_id) : default_client_id(api_type);
    const std::uint64_t window = recv_window.value_or(HeadersBuilderBinance::default_recv_window);
    // The key must be derived before the wipe, or it would be made from the wiped bytes.
    // OPENSSL_cleanse is used because a plain overwrite of a string that is not read again may be
    // optimized away.
    zq_core::utils::HmacSha256Key rkey(api_secret);
    OPENSSL_cleanse(api_secret.data(), api_secret.size());

    auto host = get_url(api_type, environment, EndpointKind::Rest);
    if (!host) co_return std::unexpected(std::move(host.error()));
    // The override replaces only the host text. The lookup above must still succeed, so an
    // environment without a known host fails even when rest_host is given.
    std::string base_url = settings.rest_host ? *settings.rest_host : std::string(*host);
    auto key = symbol_info_cache_key(api_type, environment, EndpointKind::Rest, symbol_info_cache_suffix);
    if (!key) co_return std::unexpected(std::move(key.error()));
    // Checked here because the cache is dereferenced below.
    if (!cache) co_return std::unexpected(GeneralError("No cache given for the symbol info"));

    // The id is passed without a move because the client itself takes it at the end.
    ExchangeErrorHandler handler(false, id, exchange_value);
    HeadersBuilderBinance builder(api_type, std::move(api_key), window);
    RestClient rest_client(std::move(handler), std::move(builder), std::move(settings.rest));

    // Three results are possible: an error, which ends creation; an empty optional, which leads to
    // a fetch; and a record, which is still to be converted.
    auto cached = zq_core::utils::cached_record<models::SymbolInfoResult>(*cache, *key, detail::log_target);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    // Doubles as the flag for the fetch below: it stays empty when the cache had nothing or held a
    // record that does not convert.
    std::optional<SymbolInfoMap> unified;
    models::SymbolInfoResult information;
    if (*cached) {
        // Converted before the move, since the conversion reads the same record. A failure is only
        // logged, and the fresh fetch then overwrites the cached entry.
        auto converted = models::to_unified_symbol_info(**cached);
        if (converted) {
            information = std::move(**cached);
            unified = std::move(*converted);
        } else {
            KN_LOG_WARN(detail::log_target, "Cached symbol info under {} does not convert ({}); fetching it again",
                        *key, converted.error().message());
        }
    }
    if (!unified) {
        std::optional<CurrencyPair> no_symbol;
        auto fetched = co_await get_symbol_info(base_url, rest_client, std::move(no_symbol));
        if (!fetched) co_return std::unexpected(std::move(fetched.error()));
        // Conversion comes before storing, so a fetched answer that does not convert never reaches
        // the cache. A failed store ends creation too, although the data is at hand. The move into
        // information has to wait until the text for the cache is written.
        auto converted = models::to_unified_symbol_info(*fetched);
        if (!converted) co_return std::unexpected(std::move(converted.error()));
        auto stored = cache->set(*key, json::to_string(*fetched));
        if (!stored) co_return std::unexpected(std::move(stored.error()));
        information = std::move(*fetched);
        unified = std::move(*converted);
    }

    SymbolTable table;
    table.reserve(information.symbols.size());
    for (auto& data : information.symbols) {
        // The key is a copy because the record keeps its own symbol when it moves into the table.
        // If a symbol is listed twice, the later record replaces the earlier one.
        std::string symbol = data.symbol;
        table.insert_or_assign(std::move(symbol), std::move(data));
    }
    // unified is set on every path that gets here, either from the cache or from the fetch.
    Client client(std::move(rest_client), std::move(base_url), std::move(id), std::move(rkey), std::move(table),
                  std::move(*unified));
    co_return std::move(client);
}

// A free function, since creation needs it before a client exists. Without a pair no symbol
// parameter is sent, which is how creation asks for the full list. base_url and client are
// references used across the await, so they must outlive it.
Task<models::SymbolInfoResult> get_symbol_info(const std::string& base_url, const RestClient& client,
                                               std::optional<CurrencyPair> symbol) {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_symbol();
    const zq_core::utils::HmacSha256Key no_key("");
    auto uri = signed_url(base_url, "/fapi/v1/exchangeInfo", params, no_key, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::string description = "Get Exchange Info";
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    auto reply = co_await client.get(std::move(address), std::nullopt, std::move(no_extra), "get_symbol_info",
                                     std::move(description));
    if (!reply) co_return std::unexpected(zq_core::domain::to_general_error(std::move(reply.error())));
    KN_LOG_DEBUG(detail::log_target, "Raw response from [get_symbol_info]: {}", platform::text::display(*reply));
    co_return detail::read_body<models::SymbolInfoResult>(*reply, "symbol info");
}

// The parameters are taken by mutable reference, so a caller needs a named map and should not
// count on it being unchanged afterwards.
Result<std::string> Client::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url_, path, params, rkey_, signing);
}

// Looks only at the map loaded at creation and never asks the exchange, so a symbol listed later
// gives the error. The result is a copy, of the whole map when no pair is given.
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

}  // namespace ri_vevizidav::binance::linear::rest

// The rkey field prints a fixed text instead of anything from the key, so keep it that way when
// adding fields: this output can end up in logs.
void platform::text::Debug<ri_vevizidav::binance::linear::rest::Client>::write(
    std::string& out, const ri_vevizidav::binance::linear::rest::Client& c) {
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field_with("rkey", [](std::string& o) { o.append("HMAC_SHA256"); })
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}
