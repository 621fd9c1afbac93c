#pragma once

#include <boost/system/error_code.hpp>

#include "platform/net/ws/error.h"

namespace platform::net::ws::detail {

// Sorts an Asio, Beast or OpenSSL error code into the client's error kinds.
WsError error_from_code(const boost::system::error_code& ec);

// The error of an operation cancelled through its cancellation slot.
WsError cancelled_error();

}  // namespace platform::net::ws::detail
