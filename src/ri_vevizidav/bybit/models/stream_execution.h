#pragma once

// One fill as an execution push of the private stream reports it. Every key is required but the optional figures
// (mark, index and underlying price, the leverage flag, the closed size: absent as a missing key or as the empty
// text); keys outside the list are skipped; a repeated key fails the record. `seq` is
// the one number sent as a JSON number; `side`, `orderType` and `stopOrderType` are kept as text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

struct StreamExecution {
    std::string category;
    std::string symbol;
    double execFee = 0;
    std::string execId;
    double execQty = 0;
    std::string execType;
    double execValue = 0;
    double execPrice = 0;
    bool isMaker = false;
    double feeRate = 0;
    std::string tradeIv;
    std::string markIv;
    std::string blockTradeId;
    std::optional<double> markPrice;
    std::optional<double> indexPrice;
    std::optional<double> underlyingPrice;
    double leavesQty = 0;
    std::string orderId;
    std::string orderLinkId;
    double orderQty = 0;
    double orderPrice = 0;
    std::string orderType;
    std::string stopOrderType;
    std::string side;
    std::uint64_t execTime = 0;
    std::optional<std::uint64_t> isLeverage;
    std::optional<double> closedSize;
    std::uint64_t seq = 0;

    friend bool operator==(const StreamExecution&, const StreamExecution&) = default;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::StreamExecution> {
    using E = ri_vevizidav::bybit::models::StreamExecution;
    using FromStr = zq_core::utils::FromStr;
    using Opt = zq_core::utils::OptionalFromStr;
    static constexpr auto description = record<E>(
        "Execution", field(&E::category, "category"), field(&E::symbol, "symbol"),
        field(&E::execFee, "execFee").with<FromStr>(), field(&E::execId, "execId"),
        field(&E::execQty, "execQty").with<FromStr>(), field(&E::execType, "execType"),
        field(&E::execValue, "execValue").with<FromStr>(), field(&E::execPrice, "execPrice").with<FromStr>(),
        field(&E::isMaker, "isMaker"), field(&E::feeRate, "feeRate").with<FromStr>(), field(&E::tradeIv, "tradeIv"),
        field(&E::markIv, "markIv"), field(&E::blockTradeId, "blockTradeId"),
        field(&E::markPrice, "markPrice").with<Opt>().defaulted(),
        field(&E::indexPrice, "indexPrice").with<Opt>().defaulted(),
        field(&E::underlyingPrice, "underlyingPrice").with<Opt>().defaulted(),
        field(&E::leavesQty, "leavesQty").with<FromStr>(), field(&E::orderId, "orderId"),
        field(&E::orderLinkId, "orderLinkId"), field(&E::orderQty, "orderQty").with<FromStr>(),
        field(&E::orderPrice, "orderPrice").with<FromStr>(), field(&E::orderType, "orderType"),
        field(&E::stopOrderType, "stopOrderType"), field(&E::side, "side"),
        field(&E::execTime, "execTime").with<FromStr>(), field(&E::isLeverage, "isLeverage").with<Opt>().defaulted(),
        field(&E::closedSize, "closedSize").with<Opt>().defaulted(), field(&E::seq, "seq"));
};
