#pragma once

// The request methods the transport sends.

#include <cstdint>
#include <string_view>

namespace platform::net::http {

enum class Method : std::uint8_t { Get, Post, Put, Delete, Patch };

// The method as written on the request line ("GET", "POST", ...).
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

}  // namespace platform::net::http
