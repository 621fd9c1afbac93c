#include "kestrelon/server/copy_cancel.h"

#include "kestrelon/server/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::server {

platform::async::Awaitable<void> cancel_copy(FollowerEntry& entry, const MirroredOrders::Copy& copy,
                                             std::optional<std::string_view> why, std::string_view of) {
    if (why) KN_LOG_INFO(log_target, "{}{}: cancelling its copy {}", entry.prefix, *why, copy.order_id);
    auto cancelled = co_await entry.follower->cancel_copy(copy.order_id, copy.symbol);
    if (cancelled && *cancelled == CopyCancel::Cancelled) {
        KN_LOG_INFO(log_target, "{}Cancelled the copy {} of {}", entry.prefix, copy.order_id, of);
        co_return;
    }
    if (cancelled && *cancelled == CopyCancel::Ended) co_return;
    if (cancelled) {
        KN_LOG_INFO(log_target, "{}The copy {} is cancelled once it shows on the account", entry.prefix, copy.order_id);
    } else {
        KN_LOG_ERROR(log_target, "{}Failed to cancel the copy {} ({}) of {}: {}; cancel it on the account",
                     entry.prefix, copy.order_id, platform::text::display(copy.symbol), of, cancelled.error());
    }
    std::lock_guard copies(entry.copies_mutex);
    entry.copies.cancel_when_shown(copy);
}

}  // namespace kestrelon::server
