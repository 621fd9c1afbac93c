// Positions, wallet balance, fee rates, account settings and funding rate.

#include "platform/json/json.h"
#include "platform/text/display.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/linear/rest/request_parts.h"
#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/funding_rate.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/bybit/models/wallet.h"

namespace ri_vevizidav::bybit::linear::rest {

using zq_core::domain::CurrencyPair;
using HeaderParams = zq_core::client::rest::HeaderParams;

namespace {

// One GET of `path` with `params` (none: no query at all); the raw answer is logged before it is read
// unless `log_after_read` (the caller then logs it once it has read).
boost::asio::awaitable<Result<zq_core::client::rest::RestResponse>> get_once(
    const Client& client, std::string_view path, const QueryParams* params, std::string_view name,
    std::string_view description, bool log_after_read = false) {
    auto uri = client.url(path, params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> no_headers;
    std::string text(description);
    auto reply = co_await client.rest_client().get(std::move(address), std::nullopt, std::move(no_headers), name,
                                                   std::move(text));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    if (!log_after_read) detail::log_raw_response(name, *reply);
    co_return std::move(*reply);
}

}  // namespace

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    QueryParams params{{"category", "linear"}};
    if (symbol) params["symbol"] = symbol->to_symbol();
    if (extra_params) {
        for (const char* key : {"baseCoin", "settleCoin", "limit", "cursor"}) {
            const auto found = extra_params->find(key);
            if (found != extra_params->end()) params[key] = found->second;
        }
    }
    auto reply = co_await get_once(*this, "/v5/position/list", &params, "get_open_positions", "Get open positions");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = detail::read_body<models::Response<models::GetPositionResult>>(*reply, "positions");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto symbols = find_symbol_info(std::nullopt);
    if (!symbols) co_return std::unexpected(std::move(symbols.error()));
    std::vector<zq_core::domain::UnifiedPosition> positions;
    positions.reserve(answer->result.list.size());
    for (const auto& record : answer->result.list) {
        auto position = models::to_unified_position(record, exchange_value, *symbols);
        if (!position) co_return std::unexpected(std::move(position.error()));
        positions.push_back(std::move(*position));
    }
    co_return positions;
}

Task<std::vector<models::PositionInfo>> Client::get_position_info(std::optional<ExtraParams> extra_params) const {
    QueryParams params{{"category", "linear"}, {"limit", "200"}};
    if (extra_params) {
        const auto found = extra_params->find("symbol");
        if (found == extra_params->end()) {
            co_return std::unexpected(
                GeneralError("Symbol is required to be passed in extra_param for get_position_info"));
        }
        params["symbol"] = found->second;
    }
    auto reply =
        co_await get_once(*this, "/v5/position/list", &params, "get_position_info", "Retrieving position info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = detail::read_body<models::Response<models::GetPositionResult>>(*reply, "position info from Bybit");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->result.list);
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const {
    QueryParams params;
    if (coins && !coins->empty()) {
        std::string joined;
        for (const auto& coin : *coins) {
            if (!joined.empty()) joined.push_back(',');
            joined.append(coin);
        }
        params["coin"] = std::move(joined);
    }
    const auto account_type = extra_params ? extra_params->find("account_type") : ExtraParams::const_iterator{};
    if (!extra_params || account_type == extra_params->end()) {
        co_return std::unexpected(GeneralError("Account type is required!"));
    }
    if (account_type->second != "UNIFIED" && account_type->second != "CONTRACT") {
        co_return std::unexpected(GeneralError("Invalid account type, only UNIFIED or CONTRACT are valid!"));
    }
    params["accountType"] = account_type->second;
    auto reply =
        co_await get_once(*this, "/v5/account/wallet-balance", &params, "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = detail::read_body<models::Response<models::GetBalanceResult>>(*reply, "balance");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, exchange_value);
}

Task<std::vector<models::FeeRateResult>> Client::get_fee_rate(std::optional<CurrencyPair> symbol) const {
    QueryParams params{{"category", "linear"}};
    if (symbol) params["symbol"] = symbol->to_symbol();
    auto reply = co_await get_once(*this, "/v5/account/fee-rate", &params, "get_fee_rate", "Retrieving fee rate", true);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = detail::read_body<models::Response<models::FeeRateResponse>>(*reply, "fee rate from Bybit");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    detail::log_raw_response("get_fee_rate", *reply);
    co_return std::move(answer->result.list);
}

Task<models::AccountInfoResult> Client::get_account_info() const {
    auto reply = co_await get_once(*this, "/v5/account/info", nullptr, "get_account_info", "Retrieving account info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = detail::read_body<models::AccountInfoResponse>(*reply, "account info from Bybit");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->result);
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "Recent Funding rate for '" + platform::text::display(symbol) + "'";
    QueryParams params{{"category", "linear"}, {"symbol", symbol.to_exchange_symbol(exchange_value)}};
    auto reply = co_await get_once(*this, "/v5/market/tickers", &params, "get_funding_rate", description);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = detail::read_body<models::Response<models::GetFundingRateResult>>(*reply, "funding rate");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    if (answer->result.list.empty()) {
        co_return std::unexpected(GeneralError("No funding rate returned for " + symbol.to_symbol()));
    }
    auto symbols = find_symbol_info(std::nullopt);
    if (!symbols) co_return std::unexpected(std::move(symbols.error()));
    co_return models::to_unified_funding_rate(answer->result.list.front(), exchange_value, *symbols);
}

}  // namespace ri_vevizidav::bybit::linear::rest
