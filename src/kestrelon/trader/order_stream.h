#pragma once

// An account's private order stream: endless, reconnecting by itself. An empty item is a control frame, an
// unreadable frame or a completed reconnection. Made by `ExchangeAccess::order_stream` for a Bybit order topic.

#include "bybit/ws/client/connection.h"
#include "bybit/ws/models/message.h"
#include "platform/async/executor.h"

namespace kestrelon::trader {

class OrderStream {
public:
    virtual ~OrderStream() = default;
    virtual platform::async::Awaitable<bybit::ws::client::Item> next() = 0;
};

}  // namespace kestrelon::trader
