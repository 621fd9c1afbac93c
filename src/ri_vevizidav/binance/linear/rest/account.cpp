// Positions, balances, the order book and funding rates.

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/operations.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"

namespace ri_vevizidav::binance::linear::rest {

using detail::Market;
using zq_core::domain::CurrencyPair;

// Not a coroutine itself: it hands back the awaitable of the shared futures code, which works on
// this client by reference, so the client has to live until the await ends.
Task<std::vector<binance::models::PositionRisk>> Client::position_information(std::optional<std::string> symbol) const {
    return futures::position_information<Market>(*this, std::move(symbol));
}

// The symbols held in the records pick the listing used for conversion, so the records are fetched
// first. Extra parameters are not read.
Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair> symbol,
                                                                               std::optional<ExtraParams>) const {
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    auto records = co_await position_information(std::move(text));
    if (!records) co_return std::unexpected(std::move(records.error()));
    // The listing comes back without an error state to test. It stays in a local because the
    // conversion below reads the symbol info out of it.
    const auto listed = co_await instruments_listing(binance::models::held_symbols(*records));
    co_return binance::models::open_positions(*records, exchange_value, listed.unified_symbol_info());
}

Task<bool> Client::get_hedge_mode() const { return futures::hedge_mode<Market>(*this); }

// Neither argument is named or read, so a coins list does not narrow the request or the result
// here.
Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    return futures::get_account_balance<Market, models::GetBalanceResult>(*this, "/v2/account");
}

// Works from the connection and the symbol info loaded at creation rather than from the client as
// a whole. The missing pair is passed on as it is and refused by the shared code.
Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return binance::get_order_book_snapshot(connection_, "/fapi/v1/depth", exchange_value, unified_symbol_info_,
                                            std::move(symbol), std::move(extra_params));
}

// Reads the premium index record, then converts it with the symbol info loaded at creation; unlike
// the open positions, it does not ask for a newer listing.
Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    auto rate = co_await futures::premium_index<Market, models::FundingRateData>(*this, std::move(symbol));
    if (!rate) co_return std::unexpected(std::move(rate.error()));
    co_return models::to_unified_funding_rate(*rate, exchange_value, unified_symbol_info_);
}

}  // namespace ri_vevizidav::binance::linear::rest
