#pragma once

// The envelopes of Bybit v5 answers: `Response` around every REST answer (return code, message, the
// operation's result, further information, time stamp), and `PrivateWsResponse` around the position and
// wallet messages of the private stream. Both are generic over their payload record. A push's records are read
// one by one: one that does not read is set aside (`data.unread`) and the others are kept.
//
// Every key is required and exact ("ret_code" or "code" are not accepted here: the error hook reads those),
// "retCode" is a 32-bit integer, "time" an unsigned 64-bit integer, "retExtInfo" an object whose members are
// kept as free JSON values (a repeated member keeps its last value).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/free_value.h"
#include "platform/json/json.h"

namespace ri_vevizidav::bybit::models {

template <class T>
struct Response {
    std::int32_t ret_code = 0;
    std::string ret_msg;
    T result{};
    std::unordered_map<std::string, platform::json::Value> ret_ext_info;
    std::uint64_t time = 0;

    friend bool operator==(const Response&, const Response&) = default;
};

template <class T>
struct PrivateWsResponse {
    std::string id;
    std::string topic;
    std::uint64_t creation_time = 0;
    platform::json::PartialList<T> data;

    friend bool operator==(const PrivateWsResponse&, const PrivateWsResponse&) = default;
};

}  // namespace ri_vevizidav::bybit::models

template <class T>
struct platform::json::Describe<ri_vevizidav::bybit::models::Response<T>> {
    using R = ri_vevizidav::bybit::models::Response<T>;
    static constexpr auto description =
        json::record<R>("Response", json::field(&R::ret_code, "ret_code", "retCode"),
                        json::field(&R::ret_msg, "ret_msg", "retMsg"), json::field(&R::result, "result"),
                        json::field(&R::ret_ext_info, "ret_ext_info", "retExtInfo"), json::field(&R::time, "time"));
};

template <class T>
struct platform::json::Describe<ri_vevizidav::bybit::models::PrivateWsResponse<T>> {
    using R = ri_vevizidav::bybit::models::PrivateWsResponse<T>;
    static constexpr auto description =
        json::record<R>("PrivateWsResponse", json::field(&R::id, "id"), json::field(&R::topic, "topic"),
                        json::field(&R::creation_time, "creation_time", "creationTime"), json::field(&R::data, "data"));
};
