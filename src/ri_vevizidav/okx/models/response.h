#pragma once

// The envelope of every OKX v5 REST answer, for every OKX market: the result code, the message and the list of
// the operation's records. Read from OKX's keys ("code", "msg", "data") or from the written names ("ret_code",
// "ret_msg", "result"); written under the latter, the code as text (the instrument list kept in the cache). A list
// read record by record (`PartialResponse`: the open orders) sets aside a record that does not read
// (`result.unread`) and keeps the others; any other answer fails whole on one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/partial_list.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::models {

template <class T, class List = std::vector<T>>
struct Response {
    std::int64_t ret_code = 0;
    std::optional<std::string> ret_msg;
    List result;

    friend bool operator==(const Response&, const Response&) = default;
};

template <class T>
using PartialResponse = Response<T, platform::json::PartialList<T>>;

}  // namespace ri_vevizidav::okx::models

template <class T, class List>
struct platform::json::Describe<ri_vevizidav::okx::models::Response<T, List>> {
    using R = ri_vevizidav::okx::models::Response<T, List>;
    using Code = zq_core::utils::IntegerText;
    static constexpr auto description = json::record<R>(
        "Response", json::field(&R::ret_code, "ret_code").alias("code").template with<Code>(),
        json::field(&R::ret_msg, "ret_msg").alias("msg"), json::field(&R::result, "result").alias("data"));
};
