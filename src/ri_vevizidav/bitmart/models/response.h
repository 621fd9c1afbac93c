#pragma once

// The envelope of Bitmart's own answers (the spot symbol details, the futures contract details): `code`, `message`,
// `trace` and the payload `data`. A code other than 1000 is Bitmart's refusal, which the clients loading the
// details judge (error_handler.h: `refusal`); `trace`, which the documented contract details leave out, reads as
// empty when absent and is never examined. Written back whole, for the shared cache.

#include <cstdint>
#include <string>

#include "platform/json/json.h"

namespace ri_vevizidav::bitmart::models {

template <class Data>
struct Response {
    std::int32_t code = 0;
    std::string message;
    std::string trace;
    Data data;

    friend bool operator==(const Response&, const Response&) = default;
};

}  // namespace ri_vevizidav::bitmart::models

template <class Data>
struct platform::json::Describe<ri_vevizidav::bitmart::models::Response<Data>> {
    using T = ri_vevizidav::bitmart::models::Response<Data>;
    static constexpr auto description =
        json::record<T>("Response", json::field(&T::code, "code"), json::field(&T::message, "message"),
                        json::field(&T::trace, "trace").defaulted(), json::field(&T::data, "data"));
};
