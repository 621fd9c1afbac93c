// Positions and the account balance.

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/option/models/account.h"
#include "ri_vevizidav/binance/option/rest/client.h"

namespace ri_vevizidav::binance::option::rest {

using zq_core::domain::CurrencyPair;

Task<std::vector<models::PositionRisk>> Client::position_information(std::optional<std::string> symbol) const {
    std::string description = "Position information for '" + platform::text::debug(symbol) + "'";
    QueryParams params;
    if (symbol) params["symbol"] = *symbol;
    auto uri = url("/eapi/v1/position", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await send(Method::Get, std::move(*uri), "position_information", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<std::vector<models::PositionRisk>>(*reply, "positions");
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::string> name;
    if (symbol) {
        auto formed = option_symbol(symbol->base, extra_params);
        if (!formed) co_return std::unexpected(std::move(formed.error()));
        name = std::move(*formed);
    }
    auto records = co_await position_information(std::move(name));
    if (!records) co_return std::unexpected(std::move(records.error()));
    std::vector<zq_core::domain::UnifiedPosition> out;
    out.reserve(records->size());
    for (const auto& record : *records) {
        auto position = models::into_unified(record, exchange_value, unified_symbol_info_);
        if (!position) co_return std::unexpected(std::move(position.error()));
        out.push_back(std::move(*position));
    }
    co_return out;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    QueryParams params;
    auto uri = url("/eapi/v2/account", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await send(Method::Get, std::move(*uri), "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = read_body<models::GetBalanceResult>(*reply, "order");
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return models::to_unified_balance(std::move(*account));
}

}  // namespace ri_vevizidav::binance::option::rest
