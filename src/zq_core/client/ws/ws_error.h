#pragma once

// The error of the private WebSocket clients and of the listener factories over them. Today it has the one
// variant those factories build: `Unknown`, a general error (a market without the requested listener, a
// failure met while a client is made), shown as "Unknown: <message>". The connection and protocol variants
// join it with the client framework that produces them.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::ws {

class WsError {
public:
    enum class Kind : std::uint8_t { Unknown };

    // A general error becomes the variant `Unknown`, unchanged.
    WsError(domain::GeneralError error) : unknown_(std::move(error)) {}  // NOLINT

    Kind kind() const { return Kind::Unknown; }
    // The carried general error of `Unknown`.
    const domain::GeneralError* unknown() const { return &unknown_; }

    // "Unknown: <message>".
    std::string to_string() const;
    // "Unknown(<debug of the general error>)".
    std::string debug() const;
    // The carried error, as the underlying cause.
    const domain::GeneralError& source() const { return unknown_; }

private:
    domain::GeneralError unknown_;
};

}  // namespace zq_core::client::ws

template <>
struct platform::text::Display<zq_core::client::ws::WsError> {
    static void write(std::string& out, const zq_core::client::ws::WsError& e) { out.append(e.to_string()); }
};

template <>
struct platform::text::Debug<zq_core::client::ws::WsError> {
    static void write(std::string& out, const zq_core::client::ws::WsError& e) { out.append(e.debug()); }
};
