// What MEXC's futures markets set apart in the venue futures client (futures_client.h).

#include "ri_vevizidav/mexc/rest/futures_client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/mexc/rest/operations.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::mexc {

using zq_core::domain::GeneralError;

namespace {

// How many contracts of `contract_size` a quantity is, in exact decimals (0.0003 of 0.0001 is 3); none when either
// has no decimal form or the size is zero.
std::optional<double> contract_count(double quantity, double contract_size) {
    using zq_core::utils::Decimal;
    const auto amount = Decimal::from_f64(quantity);
    const auto size = Decimal::from_f64(contract_size);
    if (!amount || !size) return std::nullopt;
    const auto count = amount->checked_div(*size);
    if (!count) return std::nullopt;
    return count->to_f64();
}

}  // namespace

std::expected<models::futures::SymbolInfoMap, GeneralError> FuturesVenue::to_unified_symbol_info(const Contracts& list,
                                                                                                 const Market& market) {
    return models::futures::to_unified_symbol_info(list.data, market.row.exchange, market.bounds);
}

std::expected<double, GeneralError> FuturesVenue::placed_quantity(const zq_core::domain::OrderRequest& request,
                                                                  const zq_core::domain::UnifiedSymbolInfo* rules,
                                                                  const Market& market) {
    if (!rules) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::debug(request.currency_pair)));
    }
    const double quantity = request.quantity;
    const auto quantity_refused = [&] {
        return zq_core::domain::refused_before_sending(
            binance::message_with_numbers(market.check_numbers, "The quantity is invalid: ", quantity,
                                          ", quantity must be within: ", rules->min_qty));
    };
    if (!(quantity >= rules->min_qty)) return std::unexpected(quantity_refused());
    // A quantity the decimal helpers cannot cut (infinite, beyond their range) is refused with the same text.
    const auto truncated = zq_core::utils::truncate_to_precision(quantity, rules->quantity_precision);
    if (!truncated) return std::unexpected(quantity_refused());
    const auto value_refused = [&](double value) {
        return zq_core::domain::refused_before_sending(
            binance::message_with_numbers(market.check_numbers, "The order value is invalid: ", value,
                                          ", order value must be greater than: ", rules->min_amount));
    };
    // The contract's minimum volume is a count of contracts: on the linear market the quantity's count of contracts
    // of the contract size (`min_qty` there), on the inverse one the quantity itself, which counts contracts.
    const auto contracts = market.bounds == models::futures::QuantityBounds::ContractSize
                               ? contract_count(*truncated, rules->min_qty)
                               : std::optional<double>(*truncated);
    if (!contracts || !(*contracts >= rules->min_amount)) {
        return std::unexpected(value_refused(contracts ? *contracts : *truncated));
    }
    return *truncated;
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> FuturesVenue::order_book(
    const Connection& connection, const Market& market, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    return mexc::get_order_book_snapshot(connection, "/fapi/v1/depth", market.row.exchange, std::move(symbol),
                                         std::move(extra_params), market.reason_cut);
}

}  // namespace ri_vevizidav::mexc
