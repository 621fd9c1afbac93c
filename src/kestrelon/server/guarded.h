#pragma once

// Internal to the hub: a follower's operation run so that any exception it ends with becomes a text, as its other
// failures are; a cancellation goes on up.

#include <exception>
#include <optional>
#include <string>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "platform/async/executor.h"

namespace kestrelon::server {

template <class F>
platform::async::Awaitable<std::optional<std::string>> guarded(F operation) {
    try {
        co_await operation();
        co_return std::nullopt;
    } catch (const boost::system::system_error& error) {
        if (error.code() == boost::asio::error::operation_aborted) throw;
        co_return std::string(error.what());
    } catch (const std::exception& error) {
        co_return std::string(error.what());
    }
}

}  // namespace kestrelon::server
