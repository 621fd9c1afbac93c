#pragma once

// The records of KuCoin's spot private stream on the balance topic ("/account/balance"): the envelope and one
// currency's balance change. The amounts come as numbers or as texts ("" and "UNKNOWN" read as absent, commas are
// dropped) and may each be absent; the time comes as a number or as a text of digits, as KuCoin documents it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct WalletInfo {
    std::string currency;
    std::optional<double> total;
    std::optional<double> available;
    std::optional<double> available_change;
    std::optional<double> hold;
    std::optional<double> hold_change;
    std::string relation_event;
    std::string relation_event_id;
    std::uint64_t timestamp = 0;
};

struct WalletPush {
    std::string resp_type;
    std::string topic;
    std::string subject;
    std::string channel_type;
    WalletInfo data;
};

}  // namespace ri_vevizidav::kucoin::models

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::WalletInfo> {
    using T = ri_vevizidav::kucoin::models::WalletInfo;
    using Amount = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description = json::record<T>(
        "WalletInfo", json::field(&T::currency, "currency"), json::field(&T::total, "total").with<Amount>().defaulted(),
        json::field(&T::available, "available").with<Amount>().defaulted(),
        json::field(&T::available_change, "available_change", "availableChange").with<Amount>().defaulted(),
        json::field(&T::hold, "hold").with<Amount>().defaulted(),
        json::field(&T::hold_change, "hold_change", "holdChange").with<Amount>().defaulted(),
        json::field(&T::relation_event, "relation_event", "relationEvent").defaulted(),
        json::field(&T::relation_event_id, "relation_event_id", "relationEventId").defaulted(),
        json::field(&T::timestamp, "timestamp", "time").with<zq_core::utils::StringOrU64>());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::WalletPush> {
    using T = ri_vevizidav::kucoin::models::WalletPush;
    static constexpr auto description =
        json::record<T>("Response", json::field(&T::resp_type, "resp_type", "type"), json::field(&T::topic, "topic"),
                        json::field(&T::subject, "subject"),
                        json::field(&T::channel_type, "channel_type", "channelType"), json::field(&T::data, "data"));
};
