/*
 * Holds the fee-rate and account-information records and tells the JSON reader how to fill them.
 * Each struct is plain data with defaults, and a matching Describe specialization pairs its
 * members with the keys Bybit sends. Reading starts at a response record and descends into its
 * nested one: FeeRateResponse into a list of FeeRateResult, AccountInfoResponse into one
 * AccountInfoResult. A member and its entry in the description have to be changed together.
 */
#pragma once

// Bybit's fee rates ("/v5/account/fee-rate", read through the common envelope) and account information
// ("/v5/account/info", an envelope of its own with "retCode", "retMsg" and "result" only).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

// Rates are held as doubles, and the defaulted comparison is exact: two rates that differ in the
// last bit make the records unequal.
struct FeeRateResult {
    std::string symbol;
    double taker_fee_rate = 0.0;
    double maker_fee_rate = 0.0;

    friend bool operator==(const FeeRateResult&, const FeeRateResult&) = default;
};

struct FeeRateResponse {
    std::optional<std::string> category;  // absent or null: none
    std::vector<FeeRateResult> list;

    friend bool operator==(const FeeRateResponse&, const FeeRateResponse&) = default;
};

// The integer widths limit what can be held: the margin status has 8 bits, the group 32, and the
// window and update time 64.
struct AccountInfoResult {
    std::uint8_t unified_margin_status = 0;
    std::string margin_mode;
    std::string dcp_status;
    std::uint64_t time_window = 0;
    std::uint32_t smp_group = 0;
    bool is_master_trader = false;
    std::uint64_t updated_time = 0;  // sent as a text of digits

    friend bool operator==(const AccountInfoResult&, const AccountInfoResult&) = default;
};

// Carries its own return code and message beside the result, so a caller has to look at ret_code;
// a zeroed result by itself does not show whether the request succeeded.
struct AccountInfoResponse {
    std::int32_t ret_code = 0;
    std::string ret_msg;
    AccountInfoResult result;

    friend bool operator==(const AccountInfoResponse&, const AccountInfoResponse&) = default;
};

}  // namespace ri_vevizidav::bybit::models

// The specialization sits outside the models namespace because it belongs to a template of
// platform::json. That scope is also why the short name json::record resolves here without an
// alias.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::FeeRateResult> {
    using T = ri_vevizidav::bybit::models::FeeRateResult;
    // A field names the member, then its snake_case name, then the camelCase key. The two rates go
    // through StringOrFloat, so "0.0006" and 0.0006 both give 0.0006.
    static constexpr auto description = json::record<T>(
        "FeeRateResult", json::field(&T::symbol, "symbol"),
        json::field(&T::taker_fee_rate, "taker_fee_rate", "takerFeeRate").with<zq_core::utils::StringOrFloat>(),
        json::field(&T::maker_fee_rate, "maker_fee_rate", "makerFeeRate").with<zq_core::utils::StringOrFloat>());
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::FeeRateResponse> {
    using T = ri_vevizidav::bybit::models::FeeRateResponse;
    static constexpr auto description =
        json::record<T>("FeeRateResponse", json::field(&T::category, "category"), json::field(&T::list, "list"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::AccountInfoResult> {
    using T = ri_vevizidav::bybit::models::AccountInfoResult;
    // Only updated_time has a text adapter; the other integers use the ordinary reading of their
    // types. Dropping FromStr would make a quoted timestamp a type mismatch.
    static constexpr auto description = json::record<T>(
        "AccountInfoResult", json::field(&T::unified_margin_status, "unified_margin_status", "unifiedMarginStatus"),
        json::field(&T::margin_mode, "margin_mode", "marginMode"),
        json::field(&T::dcp_status, "dcp_status", "dcpStatus"),
        json::field(&T::time_window, "time_window", "timeWindow"), json::field(&T::smp_group, "smp_group", "smpGroup"),
        json::field(&T::is_master_trader, "is_master_trader", "isMasterTrader"),
        json::field(&T::updated_time, "updated_time", "updatedTime").with<zq_core::utils::FromStr>());
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::AccountInfoResponse> {
    using T = ri_vevizidav::bybit::models::AccountInfoResponse;
    static constexpr auto description =
        json::record<T>("AccountInfoResponse", json::field(&T::ret_code, "ret_code", "retCode"),
                        json::field(&T::ret_msg, "ret_msg", "retMsg"), json::field(&T::result, "result"));
};
