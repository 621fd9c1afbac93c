/*
 * Holds the parts of instrument loading that do not depend on a list type, the copy-trading
 * request and the query builder used for every paged request, and instantiates the templates for
 * the futures and copy-trading lists.
 */
#include "ri_vevizidav/bybit/rest/instruments.h"

#include "ri_vevizidav/bybit/rest/detail/instruments_impl.h"

namespace ri_vevizidav::bybit::rest {

// This endpoint answers in its own envelope, CopyTradeResponse, so it cannot share
// get_instrument_page.
Task<models::CopyTradeSymbolList> get_copy_trade_symbols(const Connection& connection) {
    auto reply = co_await connection.get("/contract/v3/public/copytrading/symbol/list", nullptr, "get_symbol_info",
                                         "Get symbol info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto body = read_body<models::CopyTradeResponse<models::CopyTradeSymbolList>>(*reply, "symbol info");
    if (!body) co_return std::unexpected(std::move(body.error()));
    co_return std::move(body->result);
}

Result<QueryParams> instrument_query(const Market& market, const std::optional<std::string>& symbol,
                                     const std::optional<ExtraParams>& extra_params) {
    QueryParams params{{"category", std::string(market.category)}};
    if (symbol) params["symbol"] = *symbol;
    if (extra_params) {
        for (const auto& [key, value] : *extra_params) {
            if (key == "baseCoin" || key == "cursor") {
                params[key] = value;
            } else if (key == "limit") {
                // The number is checked but the caller's text is sent. Symbol BTCUSDT with limit
                // "20" on linear gives category=linear, symbol=BTCUSDT, limit=20; a refused limit
                // fails the whole query.
                auto limit = check_limit(market, value);
                if (!limit) return std::unexpected(std::move(limit.error()));
                params[key] = value;
            }
        }
    }
    return params;
}

KN_BYBIT_INSTRUMENT_LIST(models::GetFuturesSymbolResult)
KN_BYBIT_LOADED_LIST(models::CopyTradeSymbolList)

}  // namespace ri_vevizidav::bybit::rest
