// Positions, balances and funding rates; the order book is not offered on this market.

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/models/futures_account.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"

namespace ri_vevizidav::binance::inverse::rest {

using detail::Market;
using zq_core::domain::CurrencyPair;

// Sends a signed GET for /dapi/v1/positionRisk, the "/dapi" coming from Market, and reads the body
// as a list of records. Without a pair neither filter key is set; with one, both are set together.
// A failed request passes its error on before any body is read.
Task<std::vector<binance::models::PositionRisk>> Client::position_information(
    std::optional<std::pair<std::string, std::string>> pair_and_margin_asset) const {
    std::string description = "Get position information for " + platform::text::debug(pair_and_margin_asset);
    QueryParams params;
    if (pair_and_margin_asset) {
        params["pair"] = pair_and_margin_asset->first;
        // Binance names the filter "marginAsset"; it refuses "margin_asset".
        params["marginAsset"] = pair_and_margin_asset->second;
    }
    auto reply = co_await futures::request<Market>(*this, HttpMethod::Get, "/v1/positionRisk", std::move(params),
                                                   Signing::Signed, "position_information", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return futures::read_body<Market, std::vector<binance::models::PositionRisk>>(*reply, "positions");
}

// A filter is made just when both a symbol and extra parameters are given; a symbol alone leaves
// the request unfiltered.
Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::pair<std::string, std::string>> filter;
    if (symbol && extra_params) {
        const auto margin = extra_params->find("margin_asset");
        filter.emplace(symbol->to_symbol(), margin != extra_params->end() ? margin->second : std::string());
    }
    auto records = co_await position_information(std::move(filter));
    if (!records) co_return std::unexpected(std::move(records.error()));
    // Asked for after the records are in, because the symbols it has to cover are taken from them.
    // The conversion below reads the table of this listing, not the one the client holds as a
    // member.
    const auto listed = co_await instruments_listing(binance::models::held_symbols(*records));
    co_return binance::models::open_positions(*records, exchange_value, listed.unified_symbol_info());
}

Task<bool> Client::get_hedge_mode() const { return futures::hedge_mode<Market>(*this); }

// Both arguments are unnamed and unused: a list of assets does not narrow the balances returned.
Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    return futures::get_account_balance<Market, models::GetBalanceResult>(*this, "/v1/account");
}

// Sends nothing. Being a coroutine, it hands its error over through the awaited task, as the other
// operations do.
Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("BinanceInverse does not support get_order_book_snapshot"));
}

// The premium index of a symbol comes as a one-entry array.
Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    auto rates =
        co_await futures::premium_index<Market, std::vector<models::FundingRateData>>(*this, std::move(symbol));
    if (!rates) co_return std::unexpected(std::move(rates.error()));
    // front() below needs at least one entry, so an empty array ends here as a parsing error,
    // turned into the general error this task carries. Entries after the first are ignored.
    if (rates->empty()) {
        co_return std::unexpected(zq_core::domain::to_general_error(zq_core::domain::ExchangeError::parsing_error(
            "Unable to parse funding rate: the premium index answer holds no entry")));
    }
    // The pair comes from the table the client already holds; no listing is awaited here, unlike
    // in get_open_positions.
    co_return binance::models::funding_rate_of(rates->front(), exchange_value, unified_symbol_info_);
}

}  // namespace ri_vevizidav::binance::inverse::rest
