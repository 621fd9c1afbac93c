#pragma once

// One order as an order push of the private stream reports it. A record is set aside only when what its update
// cannot be made without is missing or does not read: the order id (by which the run matches the order), symbol,
// side, status, quantity and filled quantity; the figures a fill is priced from ("avgPrice", "price",
// "cumExecValue") may be left out but fail the record when they do not read, since another figure would then price
// the fill. Every other key reads as absent when it is left out or holds a value that does not read (of another
// kind, an unknown text, out of range, given twice): a text as empty, a flag as false, a count as 0, an optional
// figure as none (also null, "" or "UNKNOWN"), the order type as none (a limit order, except where the quantity's
// unit depends on it). Numbers read from a JSON number or its text alike; keys outside the list are skipped. Side,
// status and time in force are the core's order vocabulary (Bybit's spot spelling "PartiallyFilledCanceled" reads
// as PartiallyFilledCancelled); the order type is one of the stream's three ("Market", "Limit", "UNKNOWN").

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
    std::optional<double> price;  // a fill is priced at the average price when there is one, otherwise at this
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
    std::optional<StreamOrderType> orderType;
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
    // A spot market order's unit of `qty`: "baseCoin", "quoteCoin", or empty (a market buy's is then the quote coin).
    std::string marketUnit;
    bool reduceOnly = false;
    bool closeOnTrigger = false;
    std::string smpType;
    std::uint8_t smpGroup = 0;
    std::string smpOrderId;
    // An exit Bybit made of another order's fill (`stopOrderType` PartialTakeProfit, ...): that order's client
    // order id, where the record names it.
    std::string parentOrderLinkId;
    std::optional<std::uint64_t> createdTime;  // absent: the update time stands for it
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
    using Number = zq_core::utils::StringOrFloat;
    using Opt = zq_core::utils::StringOrFloatOpt;
    using OptCount = zq_core::utils::StringOrU64Opt;
    static constexpr auto description = record<O>(
        "Order", field(&O::category, "category").tolerant(), field(&O::orderId, "orderId"),
        field(&O::orderLinkId, "orderLinkId").tolerant(), field(&O::isLeverage, "isLeverage").tolerant(),
        field(&O::blockTradeId, "blockTradeId").tolerant(), field(&O::symbol, "symbol"),
        field(&O::price, "price").with<Opt>().defaulted(), field(&O::qty, "qty").with<Number>(),
        field(&O::side, "side"), field(&O::positionIdx, "positionIdx").tolerant(),
        field(&O::orderStatus, "orderStatus"), field(&O::cancelType, "cancelType").tolerant(),
        field(&O::rejectReason, "rejectReason").tolerant(), field(&O::avgPrice, "avgPrice").with<Opt>().defaulted(),
        field(&O::leavesQty, "leavesQty").with<Opt>().tolerant(),
        field(&O::leavesValue, "leavesValue").with<Opt>().tolerant(),
        field(&O::cumExecQty, "cumExecQty").with<Number>(),
        field(&O::cumExecValue, "cumExecValue").with<Opt>().defaulted(),
        field(&O::cumExecFee, "cumExecFee").with<Opt>().tolerant(), field(&O::timeInForce, "timeInForce").tolerant(),
        field(&O::orderType, "orderType").tolerant(), field(&O::stopOrderType, "stopOrderType").tolerant(),
        field(&O::orderIv, "orderIv").tolerant(), field(&O::triggerPrice, "triggerPrice").with<Opt>().tolerant(),
        field(&O::takeProfit, "takeProfit").with<Opt>().tolerant(),
        field(&O::stopLoss, "stopLoss").with<Opt>().tolerant(), field(&O::tpTriggerBy, "tpTriggerBy").tolerant(),
        field(&O::slTriggerBy, "slTriggerBy").tolerant(), field(&O::triggerDirection, "triggerDirection").tolerant(),
        field(&O::triggerBy, "triggerBy").tolerant(),
        field(&O::lastPriceOnCreated, "lastPriceOnCreated").with<Opt>().tolerant(),
        field(&O::marketUnit, "marketUnit").tolerant(), field(&O::reduceOnly, "reduceOnly").tolerant(),
        field(&O::closeOnTrigger, "closeOnTrigger").tolerant(), field(&O::smpType, "smpType").tolerant(),
        field(&O::smpGroup, "smpGroup").tolerant(), field(&O::smpOrderId, "smpOrderId").tolerant(),
        field(&O::parentOrderLinkId, "parentOrderLinkId").tolerant(),
        field(&O::createdTime, "createdTime").with<OptCount>().tolerant(),
        field(&O::updatedTime, "updatedTime").with<OptCount>().tolerant());
};
