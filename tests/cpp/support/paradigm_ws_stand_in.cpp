#include "support/paradigm_ws_stand_in.h"

#include <cctype>

#include "support/request_parts.h"
#include "support/ws_server.h"

namespace support {

namespace asio = boost::asio;
using platform::net::ws::Message;

namespace {

constexpr std::string_view heartbeat = R"({"id":1,"jsonrpc":"2.0","method":"heartbeat"})";

// The key as a query value: every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
std::string query_encoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
    return out;
}

}  // namespace

struct ParadigmPrivateStandIn::State {
    std::string encoded_key;
    WsServer* server = nullptr;  // the stand-in's

    // The key of the latest upgrade, as it came (percent-encoded).
    std::string latest_key() const {
        const auto handshakes = server->handshakes();
        if (handshakes.empty()) return {};
        const auto query = query_of(handshakes.back().target);
        const auto key = query.find("api-key");
        return key == query.end() ? std::string() : key->second;
    }

    // Whether the latest upgrade came with the account's key.
    bool key_accepted() const { return latest_key() == encoded_key; }
};

ParadigmPrivateStandIn::ParadigmPrivateStandIn(const TestCa& ca, std::string api_key)
    : state_(std::make_shared<State>()) {
    state_->encoded_key = query_encoded(api_key);
    State* state = state_.get();
    // An upgrade without the key is dropped before it is a connection of the stand-in.
    serve_with(ca, [this, state](WsServerSession& session) -> asio::awaitable<void> {
        if (!state->key_accepted()) {
            count_bad_login();
            session.drop();
            co_return;
        }
        const FrameProtocol heartbeats{[](Connection& connection, const Message& frame, const platform::json::Value*) {
            if (frame.payload == heartbeat) connection.push(R"({"id":1,"jsonrpc":"2.0","result":"ok"})");
        }};
        co_await serve_frames(session, heartbeats);
    });
    state_->server = &server();
}

ParadigmPrivateStandIn::~ParadigmPrivateStandIn() { stop_serving(); }

std::vector<std::string> ParadigmPrivateStandIn::targets() const {
    std::vector<std::string> out;
    for (const auto& handshake : server().handshakes()) out.push_back(handshake.target);
    return out;
}

}  // namespace support
