#pragma once

// Newex's answer envelope and its instrument list, the exchange's own records (docs/json.md): (the model's API:
// rewrite) "/v1/instruments". An instrument is also written: the client keeps the list in the shared cache as the JSON
// of its records. Numbers come as text; every field is required.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/number_text_field.h"

namespace ri_vevizidav::newex::models {

// (the model's API: rewrite) {"code":0,"msg":"OK","data":...}: a code other than 0 is the error hook's
// (error_handler.h).
template <class Data>
struct Answer {
    std::int64_t code = 0;
    std::string msg;
    Data data;
};

struct Instrument {
    std::string symbol;  // "BTCUSDT": the market's key
    std::string base;
    std::string quote;
    double tick_size = 0.0;
    double qty_step = 0.0;
    double min_qty = 0.0;
    double max_qty = 0.0;
};

using InstrumentList = std::vector<Instrument>;

}  // namespace ri_vevizidav::newex::models

template <class Data>
struct platform::json::Describe<ri_vevizidav::newex::models::Answer<Data>> {
    using T = ri_vevizidav::newex::models::Answer<Data>;
    static constexpr auto description = json::record<T>("Answer", KN_RECORD_FIELD(code, "code"),
                                                        KN_RECORD_FIELD(msg, "msg"), KN_RECORD_FIELD(data, "data"));
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::Instrument> {
    using T = ri_vevizidav::newex::models::Instrument;
    static constexpr auto description = json::record<T>(
        "Instrument", KN_RECORD_FIELD(symbol, "symbol"), KN_RECORD_FIELD(base, "base"), KN_RECORD_FIELD(quote, "quote"),
        KN_NUMBER_TEXT_FIELD(tick_size, "tickSize"), KN_NUMBER_TEXT_FIELD(qty_step, "qtyStep"),
        KN_NUMBER_TEXT_FIELD(min_qty, "minQty"), KN_NUMBER_TEXT_FIELD(max_qty, "maxQty"));
};
