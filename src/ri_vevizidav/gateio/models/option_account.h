#pragma once

// The options account ("/api/v4/options/accounts"): one account in its settlement currency (USDT). Amounts are read
// from a number or a text. What the balance conversion returns is required: the currency, "total", "available",
// "equity" and the margins ("init_margin", "maint_margin", "order_margin"); every other field reads as absent (zero,
// false) when left out.

#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::option {

struct Account {
    std::uint64_t user = 0;
    std::string currency;
    double total = 0.0;
    double position_value = 0.0;
    double equity = 0.0;
    double unrealised_pnl = 0.0;
    double init_margin = 0.0;
    double maint_margin = 0.0;
    double order_margin = 0.0;
    double available = 0.0;

    friend bool operator==(const Account&, const Account&) = default;
};

}  // namespace ri_vevizidav::gateio::models::option

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::option::Account> {
    using T = ri_vevizidav::gateio::models::option::Account;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description =
        json::record<T>("OptionsAccount", json::field(&T::user, "user").defaulted(),
                        json::field(&T::currency, "currency"), json::field(&T::total, "total").with<Float>(),
                        json::field(&T::position_value, "position_value").with<Float>().defaulted(),
                        json::field(&T::equity, "equity").with<Float>(),
                        json::field(&T::unrealised_pnl, "unrealised_pnl").with<Float>().defaulted(),
                        json::field(&T::init_margin, "init_margin").with<Float>(),
                        json::field(&T::maint_margin, "maint_margin").with<Float>(),
                        json::field(&T::order_margin, "order_margin").with<Float>(),
                        json::field(&T::available, "available").with<Float>());
};
