#include "bybit/ws/client/messages.h"

#include "platform/text/debug.h"

namespace bybit::ws::client {

namespace ws = platform::net::ws;

ws::Message build_auth_message(const Login& login, std::uint64_t now_millis) {
    return ri_vevizidav::bybit::ws::login_message(login.api_key(), login.key(), now_millis,
                                                  ri_vevizidav::bybit::ws::ExpiresForm::Number);
}

ws::Message build_subscribe_message(const std::vector<std::string>& topics) {
    return ri_vevizidav::bybit::ws::request_message("subscribe", topics);
}

ws::Message build_ping_message() { return ri_vevizidav::bybit::ws::ping_message(); }

std::string shown_message(const ws::Message& message) {
    std::string out = ws::kind_name(message.kind);
    out.push_back('(');
    if (ri_vevizidav::bybit::ws::is_login(message)) {
        out.append(R"("{\"args\":[<withheld>],\"op\":\"auth\"}")");
    } else if (message.kind == ws::MessageKind::close) {
        out.append(std::to_string(message.close_code)).append(", ");
        platform::text::write_debug(out, message.close_reason);
    } else {
        platform::text::write_debug(out, message.payload);
    }
    out.push_back(')');
    return out;
}

}  // namespace bybit::ws::client
