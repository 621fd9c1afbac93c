#pragma once

// A field KuCoin sends as text in one answer and as a boolean, a number or null in another (a batch entry's
// "postOnly", "cancelAfter", "stp"): kept as text ("true", "0", "" for null), written as a JSON string.

#include <string>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct ScalarText {
    static platform::json::Result read(platform::json::ValueRef value, std::string& out);
    static void write(platform::json::Output& out, const std::string& value) { out.string(value); }
};

// A figure kept so ("dealFunds", "stopPrice"): held to being a finite number (zq_core/domain/record_figures.h).
struct FigureScalarText : ScalarText, zq_core::utils::TextFigure {};

}  // namespace ri_vevizidav::kucoin::models
