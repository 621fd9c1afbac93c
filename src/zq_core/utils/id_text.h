#pragma once
// The field codec of an id an exchange's answer names (an order's, a strategy's): a JSON string that is not empty.
// An empty text names nothing, so an answer that carries one as the id of what it reports does not read:
// "empty field `order_id`" (the key it came under; "empty id" in an array form).
//
//     json::field(&CancelOrderResult::order_id, "order_id").with<IdText>()

#include <string>

#include "platform/json/error.h"
#include "platform/json/value.h"
#include "platform/json/write.h"

namespace zq_core::utils {

struct IdText {
    static platform::json::Result read(platform::json::ValueRef value, std::string& out);
    static void write(platform::json::Output& out, const std::string& value);
};

}  // namespace zq_core::utils
