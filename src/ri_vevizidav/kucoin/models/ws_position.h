#pragma once

// The records of KuCoin's futures private stream on the position topic ("/contract/positionAll"), the same on the
// linear and the inverse market. Every message is an envelope whose "data" is one of three events, told apart by
// what the push names (`position_event`): a change of the position, read whole as `PositionData`, a mark-price update
// or a funding settlement, which no listener delivers. Numbers are JSON numbers (a number sent as text fails the
// record); every key but "symbol" is also read in its snake_case form, and a field given under both is a duplicate.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"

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

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::PositionData> {
    using T = ri_vevizidav::kucoin::models::PositionData;
    static constexpr auto description = json::record<T>(
        "PositionData", json::field(&T::symbol, "symbol"),
        json::field(&T::auto_deposit, "auto_deposit", "autoDeposit").alias("auto_deposit"),
        json::field(&T::maint_margin_req, "maint_margin_req", "maintMarginReq").alias("maint_margin_req"),
        json::field(&T::risk_limit, "risk_limit", "riskLimit").alias("risk_limit"),
        json::field(&T::real_leverage, "real_leverage", "realLeverage").alias("real_leverage"),
        json::field(&T::cross_mode, "cross_mode", "crossMode").alias("cross_mode"),
        json::field(&T::delev_percentage, "delev_percentage", "delevPercentage").alias("delev_percentage"),
        json::field(&T::opening_timestamp, "opening_timestamp", "openingTimestamp").alias("opening_timestamp"),
        json::field(&T::current_timestamp, "current_timestamp", "currentTimestamp").alias("current_timestamp"),
        json::field(&T::current_qty, "current_qty", "currentQty").alias("current_qty"),
        json::field(&T::current_cost, "current_cost", "currentCost").alias("current_cost"),
        json::field(&T::current_comm, "current_comm", "currentComm").alias("current_comm"),
        json::field(&T::unrealised_cost, "unrealised_cost", "unrealisedCost").alias("unrealised_cost"),
        json::field(&T::realised_gross_cost, "realised_gross_cost", "realisedGrossCost").alias("realised_gross_cost"),
        json::field(&T::realised_cost, "realised_cost", "realisedCost").alias("realised_cost"),
        json::field(&T::is_open, "is_open", "isOpen").alias("is_open"),
        json::field(&T::mark_price, "mark_price", "markPrice").alias("mark_price"),
        json::field(&T::mark_value, "mark_value", "markValue").alias("mark_value"),
        json::field(&T::pos_cost, "pos_cost", "posCost").alias("pos_cost"),
        json::field(&T::pos_cross, "pos_cross", "posCross").alias("pos_cross"),
        json::field(&T::pos_init, "pos_init", "posInit").alias("pos_init"),
        json::field(&T::pos_comm, "pos_comm", "posComm").alias("pos_comm"),
        json::field(&T::pos_loss, "pos_loss", "posLoss").alias("pos_loss"),
        json::field(&T::pos_margin, "pos_margin", "posMargin").alias("pos_margin"),
        json::field(&T::pos_maint, "pos_maint", "posMaint").alias("pos_maint"),
        json::field(&T::maint_margin, "maint_margin", "maintMargin").alias("maint_margin"),
        json::field(&T::realised_gross_pnl, "realised_gross_pnl", "realisedGrossPnl").alias("realised_gross_pnl"),
        json::field(&T::realised_pnl, "realised_pnl", "realisedPnl").alias("realised_pnl"),
        json::field(&T::unrealised_pnl, "unrealised_pnl", "unrealisedPnl").alias("unrealised_pnl"),
        json::field(&T::unrealised_pnl_pcnt, "unrealised_pnl_pcnt", "unrealisedPnlPcnt").alias("unrealised_pnl_pcnt"),
        json::field(&T::unrealised_roe_pcnt, "unrealised_roe_pcnt", "unrealisedRoePcnt").alias("unrealised_roe_pcnt"),
        json::field(&T::avg_entry_price, "avg_entry_price", "avgEntryPrice").alias("avg_entry_price"),
        json::field(&T::liquidation_price, "liquidation_price", "liquidationPrice").alias("liquidation_price"),
        json::field(&T::bankrupt_price, "bankrupt_price", "bankruptPrice").alias("bankrupt_price"),
        json::field(&T::settle_currency, "settle_currency", "settleCurrency").alias("settle_currency"),
        json::field(&T::change_reason, "change_reason", "changeReason").alias("change_reason"),
        json::field(&T::maintain_margin, "maintain_margin", "maintainMargin").alias("maintain_margin"));
};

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
