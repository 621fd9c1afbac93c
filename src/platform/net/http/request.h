#pragma once

// A request as the transport sends it: every byte of the URL, headers and body goes out as given.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http/header.h"
#include "platform/net/http/method.h"
#include "platform/net/http/send_gate.h"

namespace platform::net::http {

struct Request {
    Method method = Method::Get;
    // The absolute URL; its path and query are sent byte for byte (no re-encoding, no dot-segment removal).
    std::string url;
    // Sent in this order, after Host. Nothing else is added but Host and, with a body (or for POST, PUT and
    // PATCH), Content-Length.
    std::vector<Header> headers;
    std::string body;
    // Whether the transport may send the request again by itself once it may have reached the peer (libcurl
    // resends a request whose reused connection ended before any answer byte). Absent: only GET may. A
    // request that may not ends there with a Request error (it may have been sent).
    std::optional<bool> resendable;
    // Opened just before the request's bytes leave; a sender that gives up on the request withdraws it to learn
    // whether it may have reached the peer (send_gate.h). Absent: nobody asks.
    std::shared_ptr<SendGate> gate;
};

inline bool may_resend(const Request& request) {
    return request.resendable.value_or(resendable_by_default(request.method));
}

}  // namespace platform::net::http
