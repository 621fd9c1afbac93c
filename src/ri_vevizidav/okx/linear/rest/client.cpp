/*
 * Opens the linear swap client and answers its account and market-data calls. create goes from
 * connection to instrument list to unified conversion, and a failure at any of these steps returns
 * its error before a Client exists. The built client then works from the instrument data loaded
 * there. Failures travel as the error side of a Result, so a step's result is tested before its
 * value is used.
 */
#include "ri_vevizidav/okx/linear/rest/client.h"

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"

namespace ri_vevizidav::okx::linear::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

Task<Client> Client::create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                            std::string api_passphrase, std::optional<std::string> client_id, Environment environment,
                            ClientSettings settings) {
    // Unlike the strings beside it, cache is not moved here: load_instruments dereferences it
    // below.
    auto connection =
        connect(api_type, exchange_value, cache, std::move(api_key), std::move(api_secret), std::move(api_passphrase),
                std::move(client_id), environment, std::move(settings), symbol_info_cache_suffix);
    if (!connection) co_return std::unexpected(std::move(connection.error()));
    // Uses the connection in place, so it has to run before the Client constructor call moves rest
    // and base_url out of it.
    auto instruments = co_await load_instruments(connection->rest, connection->base_url, environment, "SWAP", *cache,
                                                 connection->cache_key, log_target);
    if (!instruments) co_return std::unexpected(std::move(instruments.error()));
    auto unified = models::to_unified_symbol_info(*instruments, exchange_value);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    // Both forms the client keeps, OKX's own table and the unified map, are made from the same
    // instruments value, so they describe one loaded list.
    Client client(std::move(connection->rest), std::move(connection->base_url), std::move(connection->client_id),
                  environment, models::instrument_table(*instruments), std::move(*unified));
    co_return std::move(client);
}

Result<std::string> Client::url(std::string_view path, const QueryParams* params, const QueryLists* lists) const {
    return build_url(base_url_, path, params, lists);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    return okx::find_symbol_info(unified_symbol_info_, symbol, exchange_value);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair>,
                                                                               std::optional<ExtraParams>) const {
    // Nothing is sent; the caller gets this error by awaiting the task.
    co_return std::unexpected(
        GeneralError(platform::text::display(exchange_value) + " API does not support get open positions yet!"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange_value) + " does not support get_order_book_snapshot"));
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    // Hands back the shared operation's task itself, without a coroutine of its own; the extra
    // parameters are not used.
    return okx::get_account_balance(caller(), std::move(currencies), exchange_value);
}

Task<models::MarkPriceData> Client::get_markprice(CurrencyPair symbol) const {
    std::string description = "Mark price for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", symbol.to_exchange_symbol(exchange_value)}, {"instType", "SWAP"}};
    // params is passed by address and must outlive the await; as a local of this coroutine it
    // stays alive in the frame until the reply is in.
    auto reply = co_await get_json(caller(), "/api/v5/public/mark-price", &params, nullptr, "get_markprice",
                                   std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = read_answer<models::MarkPriceData>(*reply, prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The result of first_item goes out as it stands, value or error, so no test is needed here.
    co_return first_item(std::move(*answer), prefix);
}

// Makes two requests one after the other, funding rate and then mark price, and joins them in one
// record. If either fails the whole call fails. The two values come from separate answers, so they
// may be moments apart.
Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "funding rate for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", symbol.to_exchange_symbol(exchange_value)}};
    auto reply = co_await get_json(caller(), "/api/v5/public/funding-rate", &params, nullptr, "get_funding_rate",
                                   std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = read_answer<models::FundingRateData>(*reply, prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto funding = first_item(std::move(*answer), prefix);
    if (!funding) co_return std::unexpected(std::move(funding.error()));
    // symbol is given away here, so whatever needs it, such as description and params, has to be
    // built earlier.
    auto mark = co_await get_markprice(std::move(symbol));
    if (!mark) co_return std::unexpected(std::move(mark.error()));
    co_return models::to_unified_funding_rate(*funding, mark->mark_price, unified_symbol_info_, exchange_value);
}

}  // namespace ri_vevizidav::okx::linear::rest

void platform::text::Debug<ri_vevizidav::okx::linear::rest::Client>::write(
    std::string& out, const ri_vevizidav::okx::linear::rest::Client& c) {
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field("env", c.env())
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}
