#pragma once

// The texts the private stream sends: the login (signed with the account's key), the subscription and the
// heartbeat ping, all compact JSON with "args" before "op"; and the form in which an outbound message is logged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/ws/message.h"
#include "ri_vevizidav/bybit/ws/stream_messages.h"
#include "zq_core/utils/hmac.h"

namespace bybit::ws::client {

// The account's key and its signing key (the secret is turned into a prepared HMAC key and not kept).
class Login {
public:
    Login(std::string api_key, std::string_view api_secret) : api_key_(std::move(api_key)), key_(api_secret) {}
    const std::string& api_key() const { return api_key_; }
    const zq_core::utils::HmacSha256Key& key() const { return key_; }

private:
    std::string api_key_;
    zq_core::utils::HmacSha256Key key_;
};

using ri_vevizidav::bybit::ws::login_validity_millis;

// {"args":["<key>",<expires>,"<hex HMAC-SHA256 of "GET/realtime" + expires>"],"op":"auth"},
// expires = now_millis + 10000.
platform::net::ws::Message build_auth_message(const Login& login, std::uint64_t now_millis);
// {"args":["order.linear",...],"op":"subscribe"}
platform::net::ws::Message build_subscribe_message(const std::vector<std::string>& topics);
// {"op":"ping"}
platform::net::ws::Message build_ping_message();

// Text("...") / Pong("") ...: the message's kind and content; a login's arguments are withheld.
std::string shown_message(const platform::net::ws::Message& message);

}  // namespace bybit::ws::client
