#pragma once

// The executor type every primitive of this layer runs on, and the Asio namespace alias used with it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace platform::async {

namespace asio = boost::asio;

using Executor = asio::any_io_executor;

template <class T>
using Awaitable = asio::awaitable<T>;

// A strand of its own on the execution context of `ex`: its handlers run one at a time. On an io_context (the
// runtime), `ex` being its executor or a strand over it, the strand is made over the context's plain executor:
// it is then not in step with `ex`, and it is small enough to be held inside an Executor, so copies and
// work-tracking preferences of it allocate nothing (a strand over an Executor allocates on each). Any other
// executor gets a strand over itself.
Executor new_strand(const Executor& ex);

// An executor whose handlers run one at a time and in step with `ex`'s: `ex` itself when it is a strand (a task's
// executor always is), else a new strand on its context.
Executor in_step_with(const Executor& ex);

}  // namespace platform::async
