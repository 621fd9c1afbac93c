#pragma once

// The record both Zoomex markets answer alike: a cancellation's "order_id" (a non-empty text, read, and written as
// the raw record of the unified answer).

#include <string>

#include "platform/json/json.h"
#include "zq_core/utils/id_text.h"

namespace ri_vevizidav::zoomex::models {

struct CancelOrderResult {
    std::string order_id;
    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

}  // namespace ri_vevizidav::zoomex::models

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::CancelOrderResult> {
    using T = ri_vevizidav::zoomex::models::CancelOrderResult;
    static constexpr auto description =
        json::record<T>("CancelOrderResult", json::field(&T::order_id, "order_id").with<zq_core::utils::IdText>());
};
