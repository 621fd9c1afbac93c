// Positions, wallet balance, fee rates, account settings and funding rate.

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/position.h"

namespace ri_vevizidav::bybit::linear::rest {

namespace kit = bybit::rest;
using zq_core::domain::CurrencyPair;

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // Stays empty when no pair is given, so the shared query is told that no symbol was named.
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    co_return co_await kit::get_open_positions(connection_, std::move(text), extra_params, symbols_listing());
}

// Sends a single request and follows no further pages, so a caller gets at most one page, asked
// for with a limit of 200. Without extra_params the request names no symbol; once they are given,
// even as an empty map, "symbol" must be among them.
Task<std::vector<models::PositionInfo>> Client::get_position_info(std::optional<ExtraParams> extra_params) const {
    QueryParams params{{"category", "linear"}, {"limit", "200"}};
    if (extra_params) {
        const auto found = extra_params->find("symbol");
        if (found == extra_params->end()) {
            co_return std::unexpected(
                GeneralError("Symbol is required to be passed in extra_param for get_position_info"));
        }
        // Only this key is taken over and others are ignored: {"symbol": "BTCUSDT", "limit": "10"}
        // still sends limit 200, with category linear and symbol BTCUSDT.
        params["symbol"] = found->second;
    }
    auto reply =
        co_await connection_.get("/v5/position/list", &params, "get_position_info", "Retrieving position info");
    // The request and the reading of its body fail separately; each error is passed on unchanged,
    // and the body is read only once a reply exists.
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::Response<models::GetPositionResult>>(*reply, "position info from Bybit");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The list is moved out of the local answer, which spares copying every position.
    co_return std::move(answer->result.list);
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::get_account_balance(connection_, coins, extra_params);
}

Task<std::vector<models::FeeRateResult>> Client::get_fee_rate(std::optional<CurrencyPair> symbol) const {
    QueryParams params{{"category", "linear"}};
    // Without a pair the key is left out altogether, so the request names the linear category
    // alone.
    if (symbol) params["symbol"] = symbol->to_symbol();
    auto reply = co_await connection_.get("/v5/account/fee-rate", &params, "get_fee_rate", "Retrieving fee rate");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::Response<models::FeeRateResponse>>(*reply, "fee rate from Bybit");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->result.list);
}

Task<models::AccountInfoResult> Client::get_account_info() const {
    // The null pointer stands for no query parameters; unlike the fee-rate request, this one names
    // no category.
    auto reply = co_await connection_.get("/v5/account/info", nullptr, "get_account_info", "Retrieving account info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::AccountInfoResponse>(*reply, "account info from Bybit");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The result is a single record, so it is returned whole, where the position and fee-rate
    // calls return the list inside theirs.
    co_return std::move(answer->result);
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    co_return co_await kit::get_funding_rate(connection_, symbol, unified_symbol_info_);
}

}  // namespace ri_vevizidav::bybit::linear::rest
