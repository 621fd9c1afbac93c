#pragma once

// The followers' updates as the run reads them: the copy-trading server's channel, which holds at most
// `kCopyTradeCapacity` updates the strategy's `on_copy_trade_update` has not taken, and what it dropped beyond
// that, per follower. The channel drops its oldest update for a new one when it is full; the server counts whose
// it was, so that the run can say how many updates of which follower its handler missed.
//
//     auto feed = co_await server->subscribe_copy_trade_updates();
//     auto next = co_await feed.updates.recv();        // Lagged(n) once the handler fell behind
//     feed.drops->take().text();                       // 1000 of user "u1" (copy trade "ct-1"), ...

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kestrelon/runtime/copy_trade_update.h"
#include "platform/async/broadcast.h"

namespace kestrelon::runtime {

inline constexpr std::size_t kCopyTradeCapacity = 0xffff;

// Updates counted per follower (its user id and copy trade), in the order each follower first came.
class FollowerTally {
public:
    void add(const CopyTradeUpdate& update);
    [[nodiscard]] std::size_t total() const;
    [[nodiscard]] bool empty() const { return counts_.empty(); }
    // `1000 of user "u1" (copy trade "ct-1"), 460 of user "u2" (copy trade "ct-2")`
    [[nodiscard]] std::string text() const;

private:
    struct Count {
        std::string user_id;
        std::string copy_trade_id;
        std::size_t count = 0;
    };
    std::vector<Count> counts_;
};

// What the server's channel of `capacity` updates dropped unread, counted as it drops it; safe to use from several
// threads at once.
class CopyTradeDrops {
public:
    explicit CopyTradeDrops(std::size_t capacity = kCopyTradeCapacity) : capacity_(capacity) {}
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    void dropped(const CopyTradeUpdate& update);
    // What was dropped since the last `take`.
    FollowerTally take();

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    FollowerTally dropped_;
};

struct CopyTradeFeed {
    platform::async::BroadcastReceiver<CopyTradeUpdate> updates;
    std::shared_ptr<CopyTradeDrops> drops;
};

}  // namespace kestrelon::runtime
