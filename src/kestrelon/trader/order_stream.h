#pragma once

// An account's private order stream, made by `ExchangeAccess::order_stream` for a Bybit order topic.

#include "bybit/ws/client/connection.h"
#include "bybit/ws/models/message.h"
#include "platform/async/executor.h"

namespace kestrelon::trader {

// One pull of the order stream: a frame (empty for a control frame or an unreadable one), and whether the stream
// had been down and is subscribed again before it (what the lost pushes carried must then be asked over REST).
struct OrderStreamEvent {
    bybit::ws::client::Item item;
    bool resumed = false;
};

// An account's private order stream: endless, reconnecting by itself; each connection counts once the exchange
// has confirmed its login and subscription.
class OrderStream {
public:
    virtual ~OrderStream() = default;
    virtual platform::async::Awaitable<OrderStreamEvent> next() = 0;
};

}  // namespace kestrelon::trader
