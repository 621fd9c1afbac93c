#pragma once

// The request method of one REST call. Headers builders receive it on every attempt (several exchanges
// sign its text), and it names the method in the client's error messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::client::rest {

enum class HttpMethod : std::uint8_t { Get = 0, Post = 1, Put = 2, Delete = 3, Patch = 4 };

// "GET", "POST", "PUT", "DELETE", "PATCH".
constexpr std::string_view as_str(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
        case HttpMethod::Delete: return "DELETE";
        case HttpMethod::Patch: return "PATCH";
    }
    return "GET";
}

}  // namespace zq_core::client::rest

template <>
struct platform::text::Display<zq_core::client::rest::HttpMethod> {
    static void write(std::string& out, zq_core::client::rest::HttpMethod m) { out.append(as_str(m)); }
};

template <>
struct platform::text::Debug<zq_core::client::rest::HttpMethod> {
    static void write(std::string& out, zq_core::client::rest::HttpMethod m) { out.append(as_str(m)); }
};
