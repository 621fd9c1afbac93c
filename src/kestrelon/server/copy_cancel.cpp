#include "kestrelon/server/copy_cancel.h"

#include <string>

#include "kestrelon/server/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::server {

platform::async::Awaitable<void> cancel_copy(FollowerEntry& entry, const MirroredOrders::Copy& copy,
                                             std::optional<std::string_view> why, std::string_view of) {
    if (why) KN_LOG_INFO(log_target, "{}{}: cancelling its copy {}", entry.prefix, *why, copy.order_id);
    // Told at once, or once a refusal that may pass has let it go out again: under the follower's lock either way.
    CopyCancelEnded ended = [&entry, copy, of = std::string(of)](FollowerResult<CopyCancel> cancelled) {
        if (cancelled && *cancelled == CopyCancel::Cancelled) {
            KN_LOG_INFO(log_target, "{}Cancelled the copy {} of {}", entry.prefix, copy.order_id, of);
            return;
        }
        if (cancelled && *cancelled == CopyCancel::Ended) return;
        if (cancelled) {
            KN_LOG_INFO(log_target, "{}The copy {} is cancelled once it shows on the account", entry.prefix,
                        copy.order_id);
        } else {
            KN_LOG_ERROR(log_target, "{}Failed to cancel the copy {} ({}) of {}: {}; cancel it on the account",
                         entry.prefix, copy.order_id, platform::text::display(copy.symbol), of, cancelled.error());
        }
        std::lock_guard copies(entry.copies_mutex);
        entry.copies.cancel_when_shown(copy);
    };
    auto cancelling = entry.follower->cancel_copy(copy.order_id, copy.symbol, std::move(ended));
    co_await std::move(cancelling);
}

}  // namespace kestrelon::server
