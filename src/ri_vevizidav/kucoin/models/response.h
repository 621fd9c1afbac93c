#pragma once

// The envelope of every KuCoin REST answer, for every KuCoin market: the code and the operation's data. Read from
// KuCoin's keys ("code", "data") or from the written names ("ret_code", "result"); both members are required. The
// code is a number or a text ("INF": the largest 64-bit value); it is not judged here, the error hook already did.
// `Response` and `Resp` differ only in the record name their reading errors give.

#include <cstdint>
#include <string_view>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/error_handler.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct ResponseName {
    static constexpr std::string_view text = "Response";
};
struct RespName {
    static constexpr std::string_view text = "Resp";
};

template <class T, class Name = ResponseName>
struct Envelope {
    std::int64_t ret_code = 0;
    T result{};

    friend bool operator==(const Envelope&, const Envelope&) = default;
};

template <class T>
using Response = Envelope<T, ResponseName>;
template <class T>
using Resp = Envelope<T, RespName>;

}  // namespace ri_vevizidav::kucoin::models

template <class T, class Name>
struct platform::json::Describe<ri_vevizidav::kucoin::models::Envelope<T, Name>> {
    using R = ri_vevizidav::kucoin::models::Envelope<T, Name>;
    // Written as KuCoin writes it (the instrument list kept in the cache).
    using Code = zq_core::utils::ReadWrite<zq_core::utils::StringOrI64, ri_vevizidav::kucoin::CodeText>;
    static constexpr auto description = json::record<R>(
        Name::text, json::field(&R::ret_code, "ret_code", "code").alias("ret_code").template with<Code>(),
        json::field(&R::result, "result", "data").alias("result"));
};
