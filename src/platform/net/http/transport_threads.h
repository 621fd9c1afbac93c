#pragma once

// Internal: the threads of the HTTP transports. A transport's thread is started joinable and recorded with its
// transport; once it has ended, the next start joins it without waiting. At exit every transport still
// recorded is stopped and every thread joined (10 s at most in all; a thread still running then is logged and
// left), so no transport thread is still running, or ending, when OpenSSL's and libcurl's own clean-up runs.

#include <memory>

#include "platform/async/executor.h"
#include "platform/async/stop.h"

namespace platform::net::http::detail {

class Transport;

// Runs `transport.run()` on a thread of its own, keeping the transport until the thread is joined. False when
// the process is exiting: no thread is started then. Throws std::system_error when no thread can be made.
bool start_transport_thread(const std::shared_ptr<Transport>& transport);

// Stops the transport and completes once its thread has closed the connection pool and been joined (at once when it
// has no thread). Waiting for the pool to close holds no pool thread; the join after it waits only for the thread's
// exit.
platform::async::Awaitable<void> end_transport_thread(std::shared_ptr<Transport> transport);

}  // namespace platform::net::http::detail
