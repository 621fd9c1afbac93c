#pragma once

// Internal to the hub: the channel on which the followers' updates travel to the leader's `on_copy_trade_update`.
// It holds `runtime::kCopyTradeCapacity` updates the handler has not taken; beyond that each new update drops the
// oldest, which is counted for its follower (runtime::CopyTradeFeed), so the run can say whose updates it missed.

#include <cstddef>
#include <expected>
#include <memory>
#include <utility>

#include "kestrelon/runtime/copy_trade_feed.h"
#include "platform/async/broadcast.h"

namespace kestrelon::server {

class CopyTradeChannel {
public:
    explicit CopyTradeChannel(std::size_t capacity = runtime::kCopyTradeCapacity)
        : sender_(platform::async::broadcast<runtime::CopyTradeUpdate>(capacity).first),
          drops_(std::make_shared<runtime::CopyTradeDrops>(capacity)) {}

    // A receiver of the updates sent from now on, with the count of those dropped unread.
    [[nodiscard]] runtime::CopyTradeFeed subscribe() const { return {sender_.subscribe(), drops_}; }

    // Never waits; fails, with the update, only when nobody receives them.
    std::expected<void, platform::async::SendError<runtime::CopyTradeUpdate>> send(
        runtime::CopyTradeUpdate update) const {
        auto sent = sender_.send_displacing(std::move(update));
        if (!sent) return std::unexpected(std::move(sent.error()));
        if (*sent) drops_->dropped(**sent);
        return {};
    }

private:
    platform::async::BroadcastSender<runtime::CopyTradeUpdate> sender_;
    std::shared_ptr<runtime::CopyTradeDrops> drops_;
};

}  // namespace kestrelon::server
