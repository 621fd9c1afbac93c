#pragma once

// The request methods the transport sends, and which of them may be sent again without asking.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::net::http {

enum class Method : std::uint8_t { Get = 0, Post = 1, Put = 2, Delete = 3, Patch = 4 };

// The method as written on the request line ("GET", "POST", "PUT", "DELETE", "PATCH").
constexpr std::string_view method_text(Method method) {
    switch (method) {
        case Method::Get: return "GET";
        case Method::Post: return "POST";
        case Method::Put: return "PUT";
        case Method::Delete: return "DELETE";
        case Method::Patch: return "PATCH";
    }
    return "GET";
}

// Whether a request of this method may be sent a second time when the first may have reached the peer,
// unless its caller says otherwise. Only GET: a second POST, PUT, PATCH or DELETE could place, change or
// cancel an order twice.
constexpr bool resendable_by_default(Method method) { return method == Method::Get; }

}  // namespace platform::net::http

template <>
struct platform::text::Display<platform::net::http::Method> {
    static void write(std::string& out, platform::net::http::Method m) { out.append(method_text(m)); }
};

template <>
struct platform::text::Debug<platform::net::http::Method> {
    static void write(std::string& out, platform::net::http::Method m) { out.append(method_text(m)); }
};
