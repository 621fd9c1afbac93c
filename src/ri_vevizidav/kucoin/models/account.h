#pragma once

// KuCoin's account records (GET "/api/v1/accounts"): one currency of one account type. Amounts come as text or as
// numbers. The currency, the balance and the available amount are required; the id, the type and the held amount,
// which no balance reports, read as empty or zero when left out.

#include <string>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct GetBalanceResult {
    std::string id;
    std::string currency;
    std::string account_type;  // "trade", "margin", "main"
    double balance = 0;
    double available = 0;
    double holds = 0;

    friend bool operator==(const GetBalanceResult&, const GetBalanceResult&) = default;
};

}  // namespace ri_vevizidav::kucoin::models

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::GetBalanceResult> {
    using T = ri_vevizidav::kucoin::models::GetBalanceResult;
    using Number = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "GetBalanceResult", json::field(&T::id, "id").defaulted(), json::field(&T::currency, "currency"),
        json::field(&T::account_type, "account_type").alias("type").defaulted(),
        json::field(&T::balance, "balance").with<Number>(), json::field(&T::available, "available").with<Number>(),
        json::field(&T::holds, "holds").with<Number>().defaulted());
};
