// Positions, balances and funding rates; the order book is not offered on this market.

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/models/futures_account.h"

namespace ri_vevizidav::binance::inverse::rest {

using zq_core::domain::CurrencyPair;

Task<std::vector<binance::models::PositionRisk>> Client::position_information(
    std::optional<std::pair<std::string, std::string>> pair_and_margin_asset) const {
    std::string description = "Get position information for " + platform::text::debug(pair_and_margin_asset);
    QueryParams params;
    if (pair_and_margin_asset) {
        params["pair"] = pair_and_margin_asset->first;
        // Binance names the filter "marginAsset"; it refuses "margin_asset".
        params["marginAsset"] = pair_and_margin_asset->second;
    }
    auto uri = url("/dapi/v1/positionRisk", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await detail::send(*this, detail::Method::Get, std::move(*uri), "position_information",
                                       std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return detail::read_body<std::vector<binance::models::PositionRisk>>(*reply, "positions");
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::pair<std::string, std::string>> filter;
    if (symbol && extra_params) {
        const auto margin = extra_params->find("margin_asset");
        filter.emplace(symbol->to_symbol(), margin != extra_params->end() ? margin->second : std::string());
    }
    auto records = co_await position_information(std::move(filter));
    if (!records) co_return std::unexpected(std::move(records.error()));
    std::vector<zq_core::domain::UnifiedPosition> out;
    out.reserve(records->size());
    for (const auto& record : *records) {
        if (record.position_amount == 0.0 && !unified_symbol_info_.contains(record.symbol)) continue;
        auto position = binance::models::into_unified(record, exchange_value, unified_symbol_info_);
        if (!position) co_return std::unexpected(std::move(position.error()));
        out.push_back(std::move(*position));
    }
    co_return out;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    QueryParams params;
    auto uri = url("/dapi/v1/account", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply =
        co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = detail::read_body<models::GetBalanceResult>(*reply, "order");
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return binance::models::to_unified_balances(std::move(account->assets), exchange_value);
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("BinanceInverse does not support get_order_book_snapshot"));
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "Get Funding Rate for '" + platform::text::display(symbol) + "'";
    QueryParams params{{"symbol", symbol.to_exchange_symbol(exchange_value)}};
    auto uri = url("/dapi/v1/premiumIndex", params, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply =
        co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_funding_rate", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto rates = detail::read_body<std::vector<models::FundingRateData>>(*reply, "funding rate");
    if (!rates) co_return std::unexpected(std::move(rates.error()));
    if (rates->empty()) {
        co_return std::unexpected(zq_core::domain::to_general_error(zq_core::domain::ExchangeError::parsing_error(
            "Unable to parse funding rate: the premium index answer holds no entry")));
    }
    co_return binance::models::funding_rate_of(rates->front(), exchange_value, unified_symbol_info_);
}

}  // namespace ri_vevizidav::binance::inverse::rest
