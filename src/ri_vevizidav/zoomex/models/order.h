#pragma once

// The records both Zoomex markets answer alike: a cancellation's "order_id" (a non-empty text, read, and written as
// the raw record of the unified answer) and the number codecs of the order records of either market.

#include <string>

#include "platform/json/json.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::zoomex::models {

struct CancelOrderResult {
    std::string order_id;
    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

// A float or unsigned integer read as a number or a text, written as a text ("100", "0.5").
using NumberText = zq_core::utils::NumberText;
using IntegerText = zq_core::utils::UnsignedText;

}  // namespace ri_vevizidav::zoomex::models

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::CancelOrderResult> {
    using T = ri_vevizidav::zoomex::models::CancelOrderResult;
    static constexpr auto description =
        json::record<T>("CancelOrderResult", json::field(&T::order_id, "order_id").with<zq_core::utils::IdText>());
};
