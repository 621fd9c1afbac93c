#pragma once

// A request as the transport sends it: every byte of the URL, headers and body goes out as given.

#include <string>
#include <vector>

#include "platform/net/http/header.h"
#include "platform/net/http/method.h"

namespace platform::net::http {

struct Request {
    Method method = Method::Get;
    // The absolute URL; its path and query are sent byte for byte (no re-encoding, no dot-segment removal).
    std::string url;
    // Sent in this order, after Host. Nothing else is added but Host and, with a body (or for POST, PUT and
    // PATCH), Content-Length.
    std::vector<Header> headers;
    std::string body;
};

}  // namespace platform::net::http
