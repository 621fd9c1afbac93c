#pragma once

// OKX's SPOT instrument record ("/api/v5/public/instruments", "instType" "SPOT"), shared by the spot and the
// spot-margin clients, and its unified form. A spot instrument has no contract: OKX sends "ctVal", "ctMult" and
// "maxMktSz" as "", which read as absent. Numbers are read from text or numbers and written as text (absent as
// null), so the list kept in the cache by either client reads back in the other, a non-finite size included.

#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/models/instrument.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::models::spot {

struct SymbolInfoResult {
    std::string instrument_type;
    std::string instrument_id;
    std::string underlying;
    std::string instrument_family;
    std::string category;
    std::string base_currency;
    std::string quote_currency;
    std::string settle_currency;
    std::optional<double> contract_value;
    std::optional<double> contract_multiplier;
    std::string contract_value_currency;
    std::string option_type;
    std::string strike_price;
    std::string listing_time;
    std::string expiry_time;
    std::string leverage;
    double tick_size = 0.0;
    double lot_size = 0.0;
    double min_size = 0.0;
    std::string contract_type;
    std::string alias;
    std::string state;
    double max_limit_size = 0.0;
    std::optional<double> max_market_size;
    std::string max_twap_size;
    std::string max_iceberg_size;
    std::string max_trigger_size;
    std::string max_stop_size;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

// Instrument id (BTC-USDT) -> OKX's record, and -> its unified form.
using InstrumentTable = std::unordered_map<std::string, SymbolInfoResult>;
using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// Every record under its instrument id (a later record replaces an earlier one).
InstrumentTable instrument_table(const std::vector<SymbolInfoResult>& list);

// The unified trading rules of every instrument, for OkxSpot or OkxSpotMargin: the pair (base, quote); the
// precisions of the lot and tick sizes; the maximum market size (the maximum limit size when OKX gives none) as
// maximum quantity and amount; the minimum size; a minimum amount of 1; the contract multiplier as quanto
// multiplier on OkxSpot only. Any other market fails with "Unsupported exchange: <Exchange debug name>" at its
// first record, and a non-finite tick or lot size with the precision's error.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<SymbolInfoResult>& list, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::okx::models::spot

// Absent, null, "" and "UNKNOWN" read as none.
#define KN_OKX_OPTIONAL_NUMBER(member, key) \
    KN_OKX_TEXT(member, key).with<zq_core::utils::OptionalNumberText>().defaulted()

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::spot::SymbolInfoResult> {
    using T = ri_vevizidav::okx::models::spot::SymbolInfoResult;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", KN_OKX_TEXT(instrument_type, "instType"), KN_OKX_TEXT(instrument_id, "instId"),
        KN_OKX_TEXT(underlying, "uly"), KN_OKX_TEXT(instrument_family, "instFamily"),
        json::field(&T::category, "category"), KN_OKX_TEXT(base_currency, "baseCcy"),
        KN_OKX_TEXT(quote_currency, "quoteCcy"), KN_OKX_TEXT(settle_currency, "settleCcy"),
        KN_OKX_OPTIONAL_NUMBER(contract_value, "ctVal"), KN_OKX_OPTIONAL_NUMBER(contract_multiplier, "ctMult"),
        KN_OKX_TEXT(contract_value_currency, "ctValCcy"), KN_OKX_TEXT(option_type, "optType"),
        KN_OKX_TEXT(strike_price, "stk"), KN_OKX_TEXT(listing_time, "listTime"), KN_OKX_TEXT(expiry_time, "expTime"),
        KN_OKX_TEXT(leverage, "lever"), KN_OKX_NUMBER(tick_size, "tickSz"), KN_OKX_NUMBER(lot_size, "lotSz"),
        KN_OKX_NUMBER(min_size, "minSz"), KN_OKX_TEXT(contract_type, "ctType"), json::field(&T::alias, "alias"),
        json::field(&T::state, "state"), KN_OKX_NUMBER(max_limit_size, "maxLmtSz"),
        KN_OKX_OPTIONAL_NUMBER(max_market_size, "maxMktSz"), KN_OKX_TEXT(max_twap_size, "maxTwapSz"),
        KN_OKX_TEXT(max_iceberg_size, "maxIcebergSz"), KN_OKX_TEXT(max_trigger_size, "maxTriggerSz"),
        KN_OKX_TEXT(max_stop_size, "maxStopSz"));
};

#undef KN_OKX_OPTIONAL_NUMBER
