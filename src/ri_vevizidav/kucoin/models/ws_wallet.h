#pragma once

// The records of KuCoin's spot private stream on the balance topic ("/account/balance"): the envelope and one
// currency's balance change. The amounts come as numbers or as texts (commas are dropped); the total, available and
// held amounts, which the balance reports, and "relationEvent", which names the account ("trade.hold",
// "main.deposit"), are required; the changes, the event's id and the time, which the balance does not report, read as
// absent when they are left out or hold a value that does not read ("" and "UNKNOWN" too; a time as 0). The time
// comes as a number or as a text of digits, as KuCoin documents it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct WalletInfo {
    std::string currency;
    double total = 0;
    double available = 0;
    std::optional<double> available_change;
    double hold = 0;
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
    using Figure = zq_core::utils::StringOrFloat;
    using Amount = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description = json::record<T>(
        "WalletInfo", json::field(&T::currency, "currency"), json::field(&T::total, "total").with<Figure>(),
        json::field(&T::available, "available").with<Figure>(),
        json::field(&T::available_change, "available_change", "availableChange").with<Amount>().tolerant(),
        json::field(&T::hold, "hold").with<Figure>(),
        json::field(&T::hold_change, "hold_change", "holdChange").with<Amount>().tolerant(),
        json::field(&T::relation_event, "relation_event", "relationEvent"),
        json::field(&T::relation_event_id, "relation_event_id", "relationEventId").tolerant(),
        json::field(&T::timestamp, "timestamp", "time").with<zq_core::utils::StringOrU64>().tolerant());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::WalletPush> {
    using T = ri_vevizidav::kucoin::models::WalletPush;
    static constexpr auto description =
        json::record<T>("Response", json::field(&T::resp_type, "resp_type", "type"), json::field(&T::topic, "topic"),
                        json::field(&T::subject, "subject"),
                        json::field(&T::channel_type, "channel_type", "channelType"), json::field(&T::data, "data"));
};
