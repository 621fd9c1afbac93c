/*
 * Opens the swap client and answers its two market-data queries, mark price and funding rate. Both
 * queries go through get_records on the client's connection, which builds the address, awaits the
 * signed GET and reads the envelope; first_item then takes the first record, so an answer without
 * records is a failure. The funding query also runs the mark price query and joins the two
 * results.
 */
#include "ri_vevizidav/okx/rest/swap_client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/rest/requests.h"

namespace ri_vevizidav::okx::swap {

using zq_core::domain::CurrencyPair;

Task<SwapClient> SwapClient::open(const SwapMarket& market, zq_core::domain::SharedCache cache, AccountSetup account) {
    auto opened = co_await open_market<models::SymbolInfoResult>(market.setup, &models::to_unified_symbol_info,
                                                                 std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    // The constructor drops from symbol_info_ what unified_symbol_info_ does not hold, so both
    // tables must be loaded by now.
    SwapClient client(market, std::move(*opened));
    co_return std::move(client);
}

Task<models::MarkPriceData> SwapClient::get_markprice(CurrencyPair symbol) const {
    std::string description = "Mark price for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", instrument_id(symbol, policy())}, {"instType", "SWAP"}};
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = co_await get_records<models::MarkPriceData>(connection_, "/api/v5/public/mark-price", &params,
                                                              nullptr, "get_markprice", std::move(description), prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return first_item(std::move(*answer), prefix);
}

Task<zq_core::domain::UnifiedFundingRate> SwapClient::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "funding rate for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", instrument_id(symbol, policy())}};
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer =
        co_await get_records<models::FundingRateData>(connection_, "/api/v5/public/funding-rate", &params, nullptr,
                                                      "get_funding_rate", std::move(description), prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto funding = first_item(std::move(*answer), prefix);
    if (!funding) co_return std::unexpected(std::move(funding.error()));
    // Asked only once the funding record is in hand, so a funding failure costs no second request.
    // The pair can be moved here because the description and the query above no longer need it.
    auto mark = co_await get_markprice(std::move(symbol));
    if (!mark) co_return std::unexpected(std::move(mark.error()));
    co_return models::to_unified_funding_rate(*funding, mark->mark_price, unified_symbol_info_, policy().exchange);
}

}  // namespace ri_vevizidav::okx::swap
