#include "bybit/ws/client/messages.h"

#include "platform/json/write.h"
#include "platform/text/debug.h"

namespace bybit::ws::client {

namespace ws = platform::net::ws;

namespace {
constexpr std::string_view auth_ending = R"(],"op":"auth"})";
}

Login::Login(std::string api_key, std::string api_secret)
    : signer_(ri_vevizidav::bybit::ApiType::V5, std::move(api_key), std::move(api_secret),
              ri_vevizidav::bybit::HeadersBuilderBybit::default_recv_window) {}

ws::Message build_auth_message(const Login& login, std::uint64_t now_millis) {
    const std::string expires = std::to_string(now_millis + login_validity_millis);
    std::string text = R"({"args":[)";
    platform::json::write_escaped_string(text, login.api_key());
    text.append(",").append(expires).append(",\"");
    text.append(login.sign("GET/realtime" + expires));
    text.append("\"").append(auth_ending);
    return ws::Message::text(std::move(text));
}

ws::Message build_subscribe_message(const std::vector<std::string>& topics) {
    std::string text = R"({"args":[)";
    for (std::size_t i = 0; i < topics.size(); ++i) {
        if (i > 0) text.push_back(',');
        platform::json::write_escaped_string(text, topics[i]);
    }
    text.append(R"(],"op":"subscribe"})");
    return ws::Message::text(std::move(text));
}

ws::Message build_ping_message() { return ws::Message::text(R"({"op":"ping"})"); }

std::string shown_message(const ws::Message& message) {
    std::string out = ws::kind_name(message.kind);
    out.push_back('(');
    if (message.kind == ws::MessageKind::text && message.payload.starts_with(R"({"args":[)") &&
        message.payload.ends_with(auth_ending)) {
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
