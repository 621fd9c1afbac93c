/*
 * Lends each thread one lasting io_context; successive runs reuse it, so run_inline must restart()
 * it before run().
 */
#include "platform/async/run_inline.h"

namespace platform::async::detail {

asio::io_context& inline_context() {
    thread_local asio::io_context context(1);
    return context;
}

}  // namespace platform::async::detail
