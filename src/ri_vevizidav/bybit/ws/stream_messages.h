#pragma once

// The requests of Bybit's v5 private stream, one recipe for every stream client of Bybit: compact JSON objects
// with their members in key order ("args" before "op").
//
//     {"args":["<key>",<expires>,"<signature>"],"op":"auth"}   expires: now + 10 s in Unix milliseconds;
//                                                               signature: lower-case hex HMAC-SHA256 of
//                                                               "GET/realtime" + expires under the secret
//     {"args":["position"],"op":"subscribe"}
//     {"op":"ping"}

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/ws/message.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::bybit::ws {

// How long a login stays valid after it is built.
inline constexpr std::uint64_t login_validity_millis = 10000;

// Follows Bybit's reason for a refused login ("Request not authorized"), which does not say whether the key or the
// time stamp was refused: a machine whose clock is behind Bybit's sends logins that have expired by Bybit's clock.
inline constexpr std::string_view login_refusal_hint =
    " (a wrong key or secret, or the machine's clock off: the login is valid for 10s from the machine's time, by "
    "Bybit's clock)";

// The login, "expires" a JSON number as Bybit's documented request writes it.
platform::net::ws::Message login_message(std::string_view api_key, const zq_core::utils::HmacSha256Key& key,
                                         std::uint64_t now_millis);

// {"args":[<topics>],"op":"<op>"}: a subscription or unsubscription of the topics.
platform::net::ws::Message request_message(std::string_view op, const std::vector<std::string>& topics);

// {"op":"ping"}
platform::net::ws::Message ping_message();

}  // namespace ri_vevizidav::bybit::ws
