#pragma once

// The spot order records: the answers to placing and cancelling an order and each open order. MEXC answers with
// Binance's spot records (binance/spot/models/order.h: the same fields, keys and forms) in MEXC's form: its orders
// convert to `MexcSpot`, its order ids are texts ("06a480e69e604477bfb48dddd5f0b750" in its documented placement
// answer, a number elsewhere: both read; an empty text is no id), and a field that does not report the outcome
// reads as absent when left out (the placement answer has no status, client id, time in force or working time).
// What the operation reports is required: a body without it ({}, {"code":0,"msg":"..."}) does not read.

#include <string>

#include "ri_vevizidav/binance/spot/models/order.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace ri_vevizidav::mexc::models {

struct MexcSpotForm {
    static constexpr zq_core::domain::Exchange exchange = zq_core::domain::exchanges::MexcSpot;
    using OrderId = std::string;
    static constexpr bool sparse = true;
};

using CreateOrderResult = binance::spot::models::CreateOrderResultOf<MexcSpotForm>;
using GetOrderResult = binance::spot::models::GetOrderResultOf<MexcSpotForm>;
using CancelOrderResult = binance::spot::models::CancelOrderResultOf<MexcSpotForm>;

}  // namespace ri_vevizidav::mexc::models
