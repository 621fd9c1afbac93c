// Positions, balances, the order book and funding rates.

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"
#include "ri_vevizidav/binance/models/order_book.h"

namespace ri_vevizidav::binance::linear::rest {

using zq_core::domain::CurrencyPair;

Task<std::vector<binance::models::PositionRisk>> Client::position_information(std::optional<std::string> symbol) const {
    std::string description = "Position information for '" + platform::text::debug(symbol) + "'";
    QueryParams params;
    if (symbol) params["symbol"] = *symbol;
    auto uri = url("/fapi/v2/positionRisk", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await detail::send(*this, detail::Method::Get, std::move(*uri), "position_information",
                                       std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return detail::read_body<std::vector<binance::models::PositionRisk>>(*reply, "positions");
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair> symbol,
                                                                               std::optional<ExtraParams>) const {
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    auto records = co_await position_information(std::move(text));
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
    auto uri = url("/fapi/v2/account", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Get wallet balance";
    auto reply = co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_account_balance",
                                       std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = detail::read_body<models::GetBalanceResult>(*reply, "order");
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return models::to_unified_balance(std::move(*account));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    std::string description = "Order book for '" + platform::text::display(*symbol) + "'";
    const std::string exchange_symbol = symbol->to_exchange_symbol(exchange_value);
    QueryParams params{{"symbol", exchange_symbol}, {"limit", "20"}};
    if (extra_params) {
        const auto limit = extra_params->find("limit");
        if (limit != extra_params->end()) params["limit"] = limit->second;
    }
    auto uri = url("/fapi/v1/depth", params, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_order_book_snapshot",
                                       std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = detail::read_body<binance::models::OrderBookSnapshot>(*reply, "order book");
    if (!book) co_return std::unexpected(std::move(book.error()));
    book->symbol = exchange_symbol;
    co_return binance::models::into_unified(*book, unified_symbol_info_, exchange_value);
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "Get Funding Rate for '" + platform::text::display(symbol) + "'";
    QueryParams params{{"symbol", symbol.to_exchange_symbol(exchange_value)}};
    auto uri = url("/fapi/v1/premiumIndex", params, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply =
        co_await detail::send(*this, detail::Method::Get, std::move(*uri), "get_funding_rate", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto rate = detail::read_body<models::FundingRateData>(*reply, "funding rate");
    if (!rate) co_return std::unexpected(std::move(rate.error()));
    co_return models::to_unified_funding_rate(*rate, exchange_value, unified_symbol_info_);
}

}  // namespace ri_vevizidav::binance::linear::rest
