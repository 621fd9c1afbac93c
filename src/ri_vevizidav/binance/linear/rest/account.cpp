// Positions, balances, the order book and funding rates.

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"
#include "ri_vevizidav/binance/models/order_book.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"

namespace ri_vevizidav::binance::linear::rest {

using detail::Market;
using zq_core::domain::CurrencyPair;

Task<std::vector<binance::models::PositionRisk>> Client::position_information(std::optional<std::string> symbol) const {
    std::string description = "Position information for '" + platform::text::debug(symbol) + "'";
    QueryParams params;
    if (symbol) params["symbol"] = *symbol;
    auto reply = co_await futures::request<Market>(*this, detail::Method::Get, "/v2/positionRisk", std::move(params),
                                                   Signing::Signed, "position_information", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return futures::read_body<Market, std::vector<binance::models::PositionRisk>>(*reply, "positions");
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair> symbol,
                                                                               std::optional<ExtraParams>) const {
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    auto records = co_await position_information(std::move(text));
    if (!records) co_return std::unexpected(std::move(records.error()));
    co_return binance::models::open_positions(*records, exchange_value, unified_symbol_info_);
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    return futures::get_account_balance<Market, models::GetBalanceResult>(*this, "/v2/account");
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
    auto reply = co_await futures::request<Market>(*this, detail::Method::Get, "/v1/depth", std::move(params),
                                                   Signing::Public, "get_order_book_snapshot", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = futures::read_body<Market, binance::models::OrderBookSnapshot>(*reply, "order book");
    if (!book) co_return std::unexpected(std::move(book.error()));
    book->symbol = exchange_symbol;
    co_return binance::models::into_unified(*book, unified_symbol_info_, exchange_value);
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    auto rate = co_await futures::premium_index<Market, models::FundingRateData>(*this, std::move(symbol));
    if (!rate) co_return std::unexpected(std::move(rate.error()));
    co_return models::to_unified_funding_rate(*rate, exchange_value, unified_symbol_info_);
}

}  // namespace ri_vevizidav::binance::linear::rest
