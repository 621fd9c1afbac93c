#pragma once

// The option parameters of an order or a symbol lookup, shared by Binance option's model and client tests.

#include <string>
#include <utility>

#include "zq_core/domain/order_request.h"

namespace binance_option_test {

// 2024-03-29 08:00 UTC in milliseconds, the delivery date of the recorded exchange information's options.
inline constexpr const char* expiry_2024_03_29 = "1711699200000";

inline zq_core::domain::ExtraParams option_params(std::string date, std::string price, std::string type) {
    return zq_core::domain::ExtraParams{{"option_delivery_date", std::move(date)},
                                        {"option_price", std::move(price)},
                                        {"option_type", std::move(type)}};
}

}  // namespace binance_option_test
