#include "kestrelon/server/copy_cancel.h"

#include "kestrelon/server/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"

namespace kestrelon::server {

platform::async::Awaitable<void> cancel_copy(FollowerEntry& entry, const MirroredOrders::Copy& copy,
                                             std::string_view why, std::string_view of) {
    KN_LOG_INFO(log_target, "{}{}: cancelling its copy {}", entry.prefix, why, copy.order_id);
    runtime::StrategyRequest cancel =
        runtime::request::Cancel{platform::text::Uuid::new_v4(), copy.order_id, copy.symbol};
    auto response = co_await entry.follower->dispatch(std::move(cancel));
    const auto* answer = std::get_if<runtime::response::Cancel>(&response);
    if (answer != nullptr && answer->response) {
        KN_LOG_INFO(log_target, "{}Cancelled the copy {} of {}", entry.prefix, copy.order_id, of);
    } else {
        KN_LOG_ERROR(log_target, "{}Failed to cancel the copy {} of {}: {}", entry.prefix, copy.order_id, of,
                     platform::text::debug(response));
    }
}

}  // namespace kestrelon::server
