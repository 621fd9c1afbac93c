#pragma once

// The envelope of every Zoomex REST answer, generic over its payload `result`. An answer reaches an operation only
// after the error hook let it through ("ret_code" 0), so the operations read `result` alone; "ret_code" and
// "result" are required, the other fields read as none when absent or null. Integers and texts are read strictly.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/json.h"

namespace ri_vevizidav::zoomex::models {

template <class T>
struct Response {
    std::int64_t ret_code = 0;
    std::optional<std::string> ret_msg;
    T result{};
    std::optional<std::string> ext_code;
    std::optional<std::string> ext_info;
    std::optional<std::string> time_now;
    std::optional<std::uint16_t> rate_limit_status;
    std::optional<std::uint16_t> rate_limit;
    std::optional<std::uint64_t> rate_limit_reset_ms;
};

}  // namespace ri_vevizidav::zoomex::models

template <class T>
struct platform::json::Describe<ri_vevizidav::zoomex::models::Response<T>> {
    using R = ri_vevizidav::zoomex::models::Response<T>;
    static constexpr auto description = json::record<R>(
        "Response", json::field(&R::ret_code, "ret_code"), json::field(&R::ret_msg, "ret_msg"),
        json::field(&R::result, "result"), json::field(&R::ext_code, "ext_code"), json::field(&R::ext_info, "ext_info"),
        json::field(&R::time_now, "time_now"), json::field(&R::rate_limit_status, "rate_limit_status"),
        json::field(&R::rate_limit, "rate_limit"), json::field(&R::rate_limit_reset_ms, "rate_limit_reset_ms"));
};
