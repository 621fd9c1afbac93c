/*
 * Opens a swap client and answers its lookups: symbol information, balance, mark price and funding
 * rate. Opening ends in one instrument list, from which both symbol tables of the client are made.
 * The calls that reach OKX share one path: build the address, send a GET with the environment's
 * headers, log the raw answer, read it and convert it, and the first step that fails ends the call
 * with its error. The funding rate call runs that path and then calls the mark price method for
 * the second half of its result.
 */
#include "ri_vevizidav/okx/swap/client.h"

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/http/endpoint_overrides.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"

namespace ri_vevizidav::okx::swap {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using HeaderParams = zq_core::client::rest::HeaderParams;

// The settings, the cache and the environment are checked first, so a refusal there costs no
// request. The client keeps the address of `market`, not a copy, so the market's settings must
// outlive the client.
Task<SwapClient> SwapClient::open(const SwapMarket& market, zq_core::domain::SharedCache cache, std::string api_key,
                                  std::string api_secret, std::string api_passphrase,
                                  std::optional<std::string> client_id, Environment environment,
                                  ClientSettings settings) {
    if (auto supported = check_environment(environment); !supported) {
        co_return std::unexpected(std::move(supported.error()));
    }
    // A malformed override setting would send this client's requests to the real exchange.
    if (auto overrides = platform::net::http::check_endpoint_overrides(); !overrides) {
        co_return std::unexpected(GeneralError(std::move(overrides.error())));
    }
    // The cache is dereferenced for the instrument load below, so an empty pointer has to be
    // refused here.
    if (!cache) co_return std::unexpected(GeneralError("No cache given for the symbol info"));
    // Only an absent id gets the default; an id given as an empty string is kept as it is.
    std::string id = client_id ? std::move(*client_id) : default_client_id(market.api_type);
    // The environment's host is looked up even when settings.rest_host replaces it, so an
    // environment for which the lookup fails is refused with a replacement host too.
    auto host = get_url(market.api_type, environment, EndpointKind::Rest);
    if (!host) co_return std::unexpected(std::move(host.error()));
    std::string base_url = settings.rest_host ? *settings.rest_host : std::string(*host);
    // The key is made from the market type, the environment and the endpoint kind. A replacement
    // host is not part of it, so clients with and without one use the same entry when they share a
    // cache.
    auto key = symbol_info_cache_key(market.api_type, environment, EndpointKind::Rest, symbol_info_cache_suffix);
    if (!key) co_return std::unexpected(std::move(key.error()));

    // The id is passed here without a move because the client record takes it further down.
    ExchangeErrorHandler handler(false, id, market.exchange);
    HeadersBuilderOkx builder(market.api_type, std::move(api_key), std::move(api_secret), std::move(api_passphrase));
    RestClient rest_client(std::move(handler), std::move(builder), std::move(settings.rest));

    // The load needs a working connection, so it runs on the local REST client before that is
    // moved into the record. It is awaited here, so a client that has been handed out already has
    // its instruments.
    auto instruments =
        co_await load_instruments(rest_client, base_url, environment, "SWAP", *cache, *key, market.log_target);
    if (!instruments) co_return std::unexpected(std::move(instruments.error()));
    // Both tables come from this one list: the unified map here and the instrument table below.
    // The list is therefore read twice and not moved, and the two tables describe the same
    // instruments.
    auto unified = models::to_unified_symbol_info(*instruments, market.exchange);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    SwapClient client(market, std::move(rest_client), std::move(base_url), std::move(id), environment,
                      models::instrument_table(*instruments), std::move(*unified));
    co_return std::move(client);
}

Result<std::string> SwapClient::url(std::string_view path, const QueryParams* params, const QueryLists* lists) const {
    return build_url(base_url_, path, params, lists);
}

// Answers from the map made at opening, without a request. The result is a copy, so changing it
// leaves the client as it was. A pair that is not in the map is an error and not an empty map, so
// a successful lookup with a pair holds exactly one entry.
Result<SymbolInfoMap> SwapClient::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                                   const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    std::string key = symbol->to_exchange_symbol(market_->exchange);
    const auto found = unified_symbol_info_.find(key);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + key));
    }
    SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
}

Task<std::vector<zq_core::domain::UnifiedPosition>> SwapClient::get_open_positions(std::optional<CurrencyPair>,
                                                                                   std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::display(market_->exchange) + " API does not support get open positions yet!"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> SwapClient::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                    std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(market_->exchange) + " does not support get_order_book_snapshot"));
}

// Without `currencies` no "ccy" list is passed on. A list that is given but empty still adds the
// "ccy" entry to the lists handed to the address builder.
Task<std::vector<zq_core::domain::UnifiedBalance>> SwapClient::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    QueryLists lists;
    if (currencies) lists["ccy"] = std::move(*currencies);
    auto uri = url("/api/v5/account/balance", nullptr, &lists);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> extra(environment_params(env_));
    std::string description = "Get Balance";
    auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(extra), "get_account_balance",
                                           std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    // Logged before it is read, so an answer that cannot be parsed can still be found in the log.
    log_raw_response(market_->log_target, "get_account_balance", *reply);
    auto answer = read_answer<models::GetBalanceResult>(*reply, "Unable to parse balance: ");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, market_->exchange);
}

Task<models::MarkPriceData> SwapClient::get_markprice(CurrencyPair symbol) const {
    std::string description = "Mark price for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", symbol.to_exchange_symbol(market_->exchange)}, {"instType", "SWAP"}};
    auto uri = url("/api/v5/public/mark-price", &params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> extra(environment_params(env_));
    auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(extra), "get_markprice",
                                           std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(market_->log_target, "get_markprice", *reply);
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = read_answer<models::MarkPriceData>(*reply, prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The query names one instrument, so the first entry of the answer is the mark price asked
    // for.
    co_return first_item(std::move(*answer), prefix);
}

// Sends two requests, one after the other, so the rate and the mark price are read at slightly
// different moments. If the second one fails, the whole call fails and the funding answer is
// dropped.
Task<zq_core::domain::UnifiedFundingRate> SwapClient::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "funding rate for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", symbol.to_exchange_symbol(market_->exchange)}};
    auto uri = url("/api/v5/public/funding-rate", &params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> extra(environment_params(env_));
    auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(extra), "get_funding_rate",
                                           std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(market_->log_target, "get_funding_rate", *reply);
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = read_answer<models::FundingRateData>(*reply, prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto funding = first_item(std::move(*answer), prefix);
    // Checked before the mark price is requested, so a funding answer without a usable entry does
    // not cost a second request.
    if (!funding) co_return std::unexpected(std::move(funding.error()));
    // This is the last use of the pair, so it can be moved; the description and "instId" were made
    // from it earlier.
    auto mark = co_await get_markprice(std::move(symbol));
    if (!mark) co_return std::unexpected(std::move(mark.error()));
    co_return models::to_unified_funding_rate(*funding, mark->mark_price, unified_symbol_info_, market_->exchange);
}

}  // namespace ri_vevizidav::okx::swap

// The debug form of each market's client inherits this one, so they all print as "Client". The
// market's settings are not among the fields; the client id and the environment are what tell two
// clients apart.
void platform::text::Debug<ri_vevizidav::okx::swap::SwapClient>::write(std::string& out,
                                                                       const ri_vevizidav::okx::swap::SwapClient& c) {
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field("env", c.env())
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}
