/*
 * Finds which concrete executor the type-erased one holds and builds or reuses a strand
 * accordingly.
 */
#include "platform/async/executor.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace platform::async {

Executor new_strand(const Executor& ex) {
    using ContextExecutor = asio::io_context::executor_type;
    if (const auto* plain = ex.target<ContextExecutor>()) return asio::make_strand(*plain);
    if (const auto* strand = ex.target<asio::strand<ContextExecutor>>())
        return asio::make_strand(strand->get_inner_executor());
    // Recursion peels one layer per call, so a strand over an Executor holding a plain io_context
    // executor ends in the first case.
    if (const auto* strand = ex.target<asio::strand<Executor>>()) return new_strand(strand->get_inner_executor());
    return asio::make_strand(ex);
}

Executor in_step_with(const Executor& ex) {
    // Other strand types are not recognised and get a new strand.
    const bool strand = ex.target<asio::strand<asio::io_context::executor_type>>() != nullptr ||
                        ex.target<asio::strand<Executor>>() != nullptr;
    return strand ? ex : new_strand(ex);
}

}  // namespace platform::async
