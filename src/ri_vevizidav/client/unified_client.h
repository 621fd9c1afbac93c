#pragma once

// The head every unified exchange client shares, whether it is a market's REST client or one of its private
// stream listeners: the address it talks to, its id, its market and its debug form.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::client {

class UnifiedClient {
public:
    virtual ~UnifiedClient() = default;

    // The client's base address: the REST base of a REST client, the stream address of a listener.
    virtual boost::asio::awaitable<std::string> base_url() const = 0;
    virtual std::string client_id() const = 0;
    // The market the client serves: a constant of each implementation.
    virtual zq_core::domain::Exchange exchange() const = 0;
    virtual void write_debug(std::string& out) const = 0;
};

}  // namespace ri_vevizidav::client

template <>
struct platform::text::Debug<ri_vevizidav::client::UnifiedClient> {
    static void write(std::string& out, const ri_vevizidav::client::UnifiedClient& c) { c.write_debug(out); }
};
