#pragma once

// One fill as an execution push of the private stream reports it. Required are what says which order filled, by how
// much and at what price, and what kind of execution it is: "symbol", "execId", "execType", "execQty", "execPrice",
// "orderId". Every other key may be missing, or the empty text for a figure (the fee and its rate, the value, the
// time, the order's quantity, price and what it left, the mark, index and underlying price, the leverage flag, the
// closed size, the unit of a spot market order, the fee's coin); keys outside the list are skipped; a repeated key
// fails the record. `seq` is the one number sent as a JSON number; `side`, `orderType` and `stopOrderType` are kept as
// text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

struct StreamExecution {
    std::string category;
    std::string symbol;
    std::optional<double> execFee;
    std::string execId;
    double execQty = 0;
    std::string execType;
    std::optional<double> execValue;
    double execPrice = 0;
    bool isMaker = false;
    std::optional<double> feeRate;
    std::string tradeIv;
    std::string markIv;
    std::string blockTradeId;
    std::optional<double> markPrice;
    std::optional<double> indexPrice;
    std::optional<double> underlyingPrice;
    std::optional<double> leavesQty;
    std::string orderId;
    std::string orderLinkId;
    std::optional<double> orderQty;
    std::optional<double> orderPrice;
    std::string orderType;
    std::string stopOrderType;
    std::string side;
    std::optional<std::uint64_t> execTime;
    std::optional<std::uint64_t> isLeverage;
    std::optional<double> closedSize;
    std::uint64_t seq = 0;
    std::string marketUnit;   // a spot market order's unit of `orderQty` and `leavesQty` ("baseCoin", ...)
    std::string feeCurrency;  // the coin `execFee` is paid in ("BTC" for a spot buy's); empty where not told

    friend bool operator==(const StreamExecution&, const StreamExecution&) = default;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::StreamExecution> {
    using E = ri_vevizidav::bybit::models::StreamExecution;
    using FromStr = zq_core::utils::FromStr;
    using Opt = zq_core::utils::OptionalFromStr;
    static constexpr auto description = record<E>(
        "Execution", field(&E::category, "category").defaulted(), field(&E::symbol, "symbol"),
        field(&E::execFee, "execFee").with<Opt>().defaulted(), field(&E::execId, "execId"),
        field(&E::execQty, "execQty").with<FromStr>(), field(&E::execType, "execType"),
        field(&E::execValue, "execValue").with<Opt>().defaulted(), field(&E::execPrice, "execPrice").with<FromStr>(),
        field(&E::isMaker, "isMaker").defaulted(), field(&E::feeRate, "feeRate").with<Opt>().defaulted(),
        field(&E::tradeIv, "tradeIv").defaulted(), field(&E::markIv, "markIv").defaulted(),
        field(&E::blockTradeId, "blockTradeId").defaulted(), field(&E::markPrice, "markPrice").with<Opt>().defaulted(),
        field(&E::indexPrice, "indexPrice").with<Opt>().defaulted(),
        field(&E::underlyingPrice, "underlyingPrice").with<Opt>().defaulted(),
        field(&E::leavesQty, "leavesQty").with<Opt>().defaulted(), field(&E::orderId, "orderId"),
        field(&E::orderLinkId, "orderLinkId").defaulted(), field(&E::orderQty, "orderQty").with<Opt>().defaulted(),
        field(&E::orderPrice, "orderPrice").with<Opt>().defaulted(), field(&E::orderType, "orderType").defaulted(),
        field(&E::stopOrderType, "stopOrderType").defaulted(), field(&E::side, "side").defaulted(),
        field(&E::execTime, "execTime").with<Opt>().defaulted(),
        field(&E::isLeverage, "isLeverage").with<Opt>().defaulted(),
        field(&E::closedSize, "closedSize").with<Opt>().defaulted(), field(&E::seq, "seq").defaulted(),
        field(&E::marketUnit, "marketUnit").defaulted(), field(&E::feeCurrency, "feeCurrency").defaulted());
};
