/*
 * Declares the mark-price and funding-rate records and the keys they are read from.
 * to_unified_funding_rate takes a FundingRateData and the mark price as separate arguments, and
 * looks the instrument up by inst_id to get its currency pair. KN_OKX_TEXT comes from
 * instrument.h, so that include has to stay.
 */
#pragma once

// OKX's mark-price ("/api/v5/public/mark-price") and funding-rate ("/api/v5/public/funding-rate") records. The
// next period's rate and time may be "" (OKX leaves them empty for current-period funding) and then read as none.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/models/instrument.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::models {

struct MarkPriceData {
    std::string inst_type;
    std::string inst_id;
    double mark_price = 0.0;
    std::uint64_t timestamp = 0;

    friend bool operator==(const MarkPriceData&, const MarkPriceData&) = default;
};

struct FundingRateData {
    std::string inst_type;
    std::string inst_id;
    double funding_rate = 0.0;
    // This is the time that to_unified_funding_rate reports as the unified next_funding_time, not
    // the optional one below. It refuses a value above the signed 64-bit maximum before casting.
    std::uint64_t funding_time = 0;  // milliseconds since the epoch
    std::optional<double> next_funding_rate;
    std::optional<std::uint64_t> next_funding_time;

    friend bool operator==(const FundingRateData&, const FundingRateData&) = default;
};

}  // namespace ri_vevizidav::okx::models

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::MarkPriceData> {
    using T = ri_vevizidav::okx::models::MarkPriceData;
    static constexpr auto description =
        json::record<T>("MarkPriceData", KN_OKX_TEXT(inst_type, "instType"), KN_OKX_TEXT(inst_id, "instId"),
                        KN_OKX_TEXT(mark_price, "markPx").with<zq_core::utils::StringOrFloat>(),
                        KN_OKX_TEXT(timestamp, "ts").with<zq_core::utils::StringOrU64>());
};

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::FundingRateData> {
    using T = ri_vevizidav::okx::models::FundingRateData;
    // The two optionals are still marked required: "nextFundingRate" given as "" reads as none,
    // but the key itself has to be there.
    static constexpr auto description = json::record<T>(
        "FundingRateData", KN_OKX_TEXT(inst_type, "instType"), KN_OKX_TEXT(inst_id, "instId"),
        KN_OKX_TEXT(funding_rate, "fundingRate").with<zq_core::utils::StringOrFloat>(),
        KN_OKX_TEXT(funding_time, "fundingTime").with<zq_core::utils::StringOrU64>(),
        KN_OKX_TEXT(next_funding_rate, "nextFundingRate").with<zq_core::utils::StringOrFloatOpt>().required(),
        KN_OKX_TEXT(next_funding_time, "nextFundingTime").with<zq_core::utils::StringOrU64Opt>().required());
};
