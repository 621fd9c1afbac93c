#pragma once

// The records of KuCoin's futures private stream on the position topic ("/contract/positionAll"), the same on the
// linear and the inverse market. Every message is an envelope whose "data" is one of three events, told apart by
// what the push names (`position_event`): a change of the position, read whole as `PositionData`, a mark-price update
// or a funding settlement, which no listener delivers. A position needs its symbol and "currentQty"; every other key
// reads as absent when it is left out or holds a value that does not read (a figure as 0, a flag as false, a text as
// empty, a time as 0: none known). Numbers read from a JSON number or its text alike; every key but "symbol" is also
// read in its snake_case form, and a needed field given under both is a duplicate.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

// One position of the account.
struct PositionData {
    std::string symbol;
    bool auto_deposit = false;
    double maint_margin_req = 0.0;
    double risk_limit = 0.0;
    double real_leverage = 0.0;
    bool cross_mode = false;
    double delev_percentage = 0.0;
    std::uint64_t opening_timestamp = 0;
    std::uint64_t current_timestamp = 0;
    double current_qty = 0.0;
    double current_cost = 0.0;
    double current_comm = 0.0;
    double unrealised_cost = 0.0;
    double realised_gross_cost = 0.0;
    double realised_cost = 0.0;
    bool is_open = false;
    double mark_price = 0.0;
    double mark_value = 0.0;
    double pos_cost = 0.0;
    double pos_cross = 0.0;
    double pos_init = 0.0;
    double pos_comm = 0.0;
    double pos_loss = 0.0;
    double pos_margin = 0.0;
    double pos_maint = 0.0;
    double maint_margin = 0.0;
    double realised_gross_pnl = 0.0;
    double realised_pnl = 0.0;
    double unrealised_pnl = 0.0;
    double unrealised_pnl_pcnt = 0.0;
    double unrealised_roe_pcnt = 0.0;
    double avg_entry_price = 0.0;
    double liquidation_price = 0.0;
    double bankrupt_price = 0.0;
    std::string settle_currency;
    std::string change_reason;
    std::optional<double> maintain_margin;
};

// Which event a push on the position topic is, by what it names: "changeReason" "markPriceChange" a mark-price
// update, the subject "position.settlement" (or "changeReason" "funding") a funding settlement, anything else a
// change of the position, which must read as `PositionData`.
enum class PositionEvent : std::uint8_t { PositionChange, MarkPriceChange, FundingSettlement };

// The names a push carries, read before the push itself; what it leaves out is empty.
struct PositionEventNames {
    std::string change_reason;
};
struct PositionPushNames {
    std::string subject;
    PositionEventNames data;
};

PositionEvent position_event(const PositionPushNames& names);

// The envelope of a position change.
struct PositionPush {
    std::string type;
    std::string topic;
    std::string subject;
    std::string channel_type;
    std::string user_id;
    PositionData data;
};

}  // namespace ri_vevizidav::kucoin::models

// A field under its camelCase key and its snake_case name; a figure: a number or its text, 0 when left out.
#define KN_KUCOIN_KEYS(member, key) json::field(&T::member, #member, key).alias(#member)
#define KN_KUCOIN_FIGURE(member, key) KN_KUCOIN_KEYS(member, key).with<zq_core::utils::StringOrFloat>().tolerant()

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::PositionData> {
    using T = ri_vevizidav::kucoin::models::PositionData;
    static constexpr auto description = json::record<T>(
        "PositionData", json::field(&T::symbol, "symbol"), KN_KUCOIN_KEYS(auto_deposit, "autoDeposit").tolerant(),
        KN_KUCOIN_FIGURE(maint_margin_req, "maintMarginReq"), KN_KUCOIN_FIGURE(risk_limit, "riskLimit"),
        KN_KUCOIN_FIGURE(real_leverage, "realLeverage"), KN_KUCOIN_KEYS(cross_mode, "crossMode").tolerant(),
        KN_KUCOIN_FIGURE(delev_percentage, "delevPercentage"),
        KN_KUCOIN_KEYS(opening_timestamp, "openingTimestamp").with<zq_core::utils::StringOrU64>().tolerant(),
        KN_KUCOIN_KEYS(current_timestamp, "currentTimestamp").with<zq_core::utils::StringOrU64>().tolerant(),
        KN_KUCOIN_KEYS(current_qty, "currentQty").with<zq_core::utils::StringOrFloat>(),
        KN_KUCOIN_FIGURE(current_cost, "currentCost"), KN_KUCOIN_FIGURE(current_comm, "currentComm"),
        KN_KUCOIN_FIGURE(unrealised_cost, "unrealisedCost"), KN_KUCOIN_FIGURE(realised_gross_cost, "realisedGrossCost"),
        KN_KUCOIN_FIGURE(realised_cost, "realisedCost"), KN_KUCOIN_KEYS(is_open, "isOpen").tolerant(),
        KN_KUCOIN_FIGURE(mark_price, "markPrice"), KN_KUCOIN_FIGURE(mark_value, "markValue"),
        KN_KUCOIN_FIGURE(pos_cost, "posCost"), KN_KUCOIN_FIGURE(pos_cross, "posCross"),
        KN_KUCOIN_FIGURE(pos_init, "posInit"), KN_KUCOIN_FIGURE(pos_comm, "posComm"),
        KN_KUCOIN_FIGURE(pos_loss, "posLoss"), KN_KUCOIN_FIGURE(pos_margin, "posMargin"),
        KN_KUCOIN_FIGURE(pos_maint, "posMaint"), KN_KUCOIN_FIGURE(maint_margin, "maintMargin"),
        KN_KUCOIN_FIGURE(realised_gross_pnl, "realisedGrossPnl"), KN_KUCOIN_FIGURE(realised_pnl, "realisedPnl"),
        KN_KUCOIN_FIGURE(unrealised_pnl, "unrealisedPnl"), KN_KUCOIN_FIGURE(unrealised_pnl_pcnt, "unrealisedPnlPcnt"),
        KN_KUCOIN_FIGURE(unrealised_roe_pcnt, "unrealisedRoePcnt"), KN_KUCOIN_FIGURE(avg_entry_price, "avgEntryPrice"),
        KN_KUCOIN_FIGURE(liquidation_price, "liquidationPrice"), KN_KUCOIN_FIGURE(bankrupt_price, "bankruptPrice"),
        KN_KUCOIN_KEYS(settle_currency, "settleCurrency").tolerant(),
        KN_KUCOIN_KEYS(change_reason, "changeReason").tolerant(),
        KN_KUCOIN_KEYS(maintain_margin, "maintainMargin").with<zq_core::utils::StringOrFloatOpt>().tolerant());
};

#undef KN_KUCOIN_FIGURE
#undef KN_KUCOIN_KEYS

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::PositionEventNames> {
    using T = ri_vevizidav::kucoin::models::PositionEventNames;
    static constexpr auto description = json::record<T>(
        "PositionEventNames",
        json::field(&T::change_reason, "change_reason", "changeReason").alias("change_reason").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::PositionPushNames> {
    using T = ri_vevizidav::kucoin::models::PositionPushNames;
    static constexpr auto description =
        json::record<T>("PositionPushNames", json::field(&T::subject, "subject").defaulted(),
                        json::field(&T::data, "data").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::PositionPush> {
    using T = ri_vevizidav::kucoin::models::PositionPush;
    static constexpr auto description = json::record<T>(
        "Response", json::field(&T::type, "type"), json::field(&T::topic, "topic"), json::field(&T::subject, "subject"),
        json::field(&T::channel_type, "channel_type", "channelType"), json::field(&T::user_id, "user_id", "userId"),
        json::field(&T::data, "data"));
};
