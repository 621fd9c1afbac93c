#pragma once

// One order as an order push of the private stream reports it. Every key is required, except the optional figures
// (the average price, the quantities and values Bybit may leave out, the fee, trigger and exit prices, the last
// price at creation, the update time: absent as a missing key or as the empty text) and `isLeverage`, which may be
// missing or null; null is refused elsewhere; keys outside the list are skipped; a repeated key fails the record.
// Side, status and time in force are the core's order vocabulary (Bybit's spot spelling "PartiallyFilledCanceled"
// reads as PartiallyFilledCancelled); the order type is one of the stream's three ("Market", "Limit", "UNKNOWN"; any
// other text fails the record).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/enumeration.h"
#include "platform/json/record.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

// UNKNOWN is a value Bybit sends, not a fallback for names outside this list.
enum class StreamOrderType { Market, Limit, UNKNOWN };

struct StreamOrder {
    std::string category;
    std::string orderId;
    std::string orderLinkId;
    std::optional<std::string> isLeverage;
    std::string blockTradeId;
    std::string symbol;
    double price = 0;
    double qty = 0;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    std::uint8_t positionIdx = 0;
    zq_core::domain::OrderStatus orderStatus = zq_core::domain::OrderStatus::Created;
    std::string cancelType;
    std::string rejectReason;
    std::optional<double> avgPrice;
    std::optional<double> leavesQty;
    std::optional<double> leavesValue;
    double cumExecQty = 0;
    std::optional<double> cumExecValue;  // absent: the average price times the filled quantity stands for it
    std::optional<double> cumExecFee;
    zq_core::domain::TimeInForce timeInForce = zq_core::domain::TimeInForce::GTC;
    StreamOrderType orderType = StreamOrderType::Limit;
    std::string stopOrderType;
    std::string orderIv;
    std::optional<double> triggerPrice;
    std::optional<double> takeProfit;
    std::optional<double> stopLoss;
    std::string tpTriggerBy;
    std::string slTriggerBy;
    std::uint8_t triggerDirection = 0;
    std::string triggerBy;
    std::optional<double> lastPriceOnCreated;
    bool reduceOnly = false;
    bool closeOnTrigger = false;
    std::string smpType;
    std::uint8_t smpGroup = 0;
    std::string smpOrderId;
    std::uint64_t createdTime = 0;
    std::optional<std::uint64_t> updatedTime;

    friend bool operator==(const StreamOrder&, const StreamOrder&) = default;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::StreamOrderType> {
    using E = ri_vevizidav::bybit::models::StreamOrderType;
    static constexpr auto description = enumeration<E>("OrderType", variant(E::Market, "Market"),
                                                       variant(E::Limit, "Limit"), variant(E::UNKNOWN, "UNKNOWN"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::StreamOrder> {
    using O = ri_vevizidav::bybit::models::StreamOrder;
    using FromStr = zq_core::utils::FromStr;
    using Opt = zq_core::utils::OptionalFromStr;
    static constexpr auto description = record<O>(
        "Order", field(&O::category, "category"), field(&O::orderId, "orderId"), field(&O::orderLinkId, "orderLinkId"),
        field(&O::isLeverage, "isLeverage"), field(&O::blockTradeId, "blockTradeId"), field(&O::symbol, "symbol"),
        field(&O::price, "price").with<FromStr>(), field(&O::qty, "qty").with<FromStr>(), field(&O::side, "side"),
        field(&O::positionIdx, "positionIdx"), field(&O::orderStatus, "orderStatus"),
        field(&O::cancelType, "cancelType"), field(&O::rejectReason, "rejectReason"),
        field(&O::avgPrice, "avgPrice").with<Opt>().defaulted(),
        field(&O::leavesQty, "leavesQty").with<Opt>().defaulted(),
        field(&O::leavesValue, "leavesValue").with<Opt>().defaulted(),
        field(&O::cumExecQty, "cumExecQty").with<FromStr>(),
        field(&O::cumExecValue, "cumExecValue").with<Opt>().defaulted(),
        field(&O::cumExecFee, "cumExecFee").with<Opt>().defaulted(), field(&O::timeInForce, "timeInForce"),
        field(&O::orderType, "orderType"), field(&O::stopOrderType, "stopOrderType"), field(&O::orderIv, "orderIv"),
        field(&O::triggerPrice, "triggerPrice").with<Opt>().defaulted(),
        field(&O::takeProfit, "takeProfit").with<Opt>().defaulted(),
        field(&O::stopLoss, "stopLoss").with<Opt>().defaulted(), field(&O::tpTriggerBy, "tpTriggerBy"),
        field(&O::slTriggerBy, "slTriggerBy"), field(&O::triggerDirection, "triggerDirection"),
        field(&O::triggerBy, "triggerBy"), field(&O::lastPriceOnCreated, "lastPriceOnCreated").with<Opt>().defaulted(),
        field(&O::reduceOnly, "reduceOnly"), field(&O::closeOnTrigger, "closeOnTrigger"), field(&O::smpType, "smpType"),
        field(&O::smpGroup, "smpGroup"), field(&O::smpOrderId, "smpOrderId"),
        field(&O::createdTime, "createdTime").with<FromStr>(),
        field(&O::updatedTime, "updatedTime").with<Opt>().defaulted());
};
