/*
 * Turns KuCoin's token answer into the address a connection dials, and writes and reads the
 * control messages of the open stream. Each address asked for runs a fresh token request, whose
 * answer is parsed and checked and whose keep-alive is stored under a lock for the stream to read
 * later. Subscriptions carry an id computed from the entry, so an answer is matched by computing
 * the id again and no list of pending requests is kept.
 */
#include "ri_vevizidav/kucoin/ws/private/message_builder.h"

#include <vector>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/ws/url.h"
#include "platform/text/uuid.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::kucoin {

namespace {

// The answer of the token request. Its token is never shown.
struct InstanceServer {
    std::string endpoint;
    // `encrypt` and `protocol` are parsed but play no part in the address: the scheme of
    // `endpoint` decides whether the connection is secure.
    bool encrypt = false;
    std::string protocol;
    // Both times are in milliseconds, and signed, so a zero or negative value parses and is then
    // treated as no keep-alive.
    std::int64_t ping_interval = 0;
    std::int64_t ping_timeout = 0;
};

struct BulletData {
    std::string token;
    // Order matters: the first server is the one dialled.
    std::vector<InstanceServer> instance_servers;
};

struct BulletResponse {
    std::string code;
    BulletData data;
};

}  // namespace

}  // namespace ri_vevizidav::kucoin

// The descriptions specialise a template of `platform::json`, which cannot be done inside this
// project's namespace, so that namespace is closed above and opened again below. They must stand
// before the first parse that uses them.
template <>
struct platform::json::Describe<ri_vevizidav::kucoin::InstanceServer> {
    using T = ri_vevizidav::kucoin::InstanceServer;
    static constexpr auto description =
        json::record<T>("KucoinInstanceServer", json::field(&T::endpoint, "endpoint"),
                        json::field(&T::encrypt, "encrypt"), json::field(&T::protocol, "protocol"),
                        json::field(&T::ping_interval, "pingInterval"), json::field(&T::ping_timeout, "pingTimeout"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::BulletData> {
    using T = ri_vevizidav::kucoin::BulletData;
    // `skip_debug` keeps the token out of the record's debug form; a new secret field would need
    // the same mark.
    static constexpr auto description =
        json::record<T>("KucoinBulletData", json::field(&T::token, "token").skip_debug(),
                        json::field(&T::instance_servers, "instanceServers"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::BulletResponse> {
    using T = ri_vevizidav::kucoin::BulletResponse;
    static constexpr auto description =
        json::record<T>("KucoinBulletResponse", json::field(&T::code, "code"), json::field(&T::data, "data"));
};

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;
using zq_core::client::ws::Confirmation;
using zq_core::domain::SubscriptionMessage;

namespace {

constexpr std::string_view fetch_failure = "Unable to fetch bullet from Kucoin: ";
constexpr std::string_view parse_failure = "Unable to parse bullet response from Kucoin: ";

// 32 lower-case hex digits: a version-4 UUID without its hyphens.
std::string new_connect_id() {
    // The text form has 36 characters, 4 of them hyphens, which leaves 32.
    std::string id = platform::text::Uuid::new_v4().to_string();
    std::erase(id, '-');
    return id;
}

// A random 32-bit number, for the ids of pings.
std::uint32_t random_id() {
    // The first four bytes of a version-4 UUID are all random; its fixed version and variant bits
    // sit in later bytes. Each byte is widened before the shift, since a shift by 24 in plain int
    // could reach the sign bit.
    const auto bytes = platform::text::Uuid::new_v4().bytes();
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// The id of an answer, as text: KuCoin writes it as text or as a number.
std::optional<std::string> id_of(const json::Value& answer) {
    const json::Value* id = answer.find("id");
    if (id == nullptr) return std::nullopt;
    if (const auto* text = id->if_string()) return *text;
    // The number 7 and the text "7" both come out as "7", so the caller compares one form. A
    // negative or fractional number counts as no id.
    if (const auto* number = id->if_number(); number != nullptr && number->is_u64()) {
        return std::to_string(number->as_u64());
    }
    return std::nullopt;
}

// Missing and null members read as empty text, and anything that is not a string as its JSON text,
// so a numeric code 401 becomes "401".
std::string text_member(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    if (member == nullptr) return {};
    if (const auto* text = member->if_string()) return *text;
    if (member->is_null()) return {};
    return json::to_string(*member);
}

// Judges one incoming message against one waiting entry. Skipped means the message says nothing
// about this entry, which also covers control frames and payloads that are no JSON object.
Confirmation answer_of(const SubscriptionMessage& entry, const Message& message, std::string_view type) {
    if (message.kind != MessageKind::text && message.kind != MessageKind::binary) return Confirmation::skipped();
    auto answer = json::from_str<json::Value>(message.payload);
    if (!answer || !answer->is_object()) return Confirmation::skipped();
    const std::string kind = text_member(*answer, "type");
    const auto id = id_of(*answer);
    // An error of no request (an expired token) refuses whatever waits for its answer.
    const bool connection_error = !id && kind == "error";
    // The id is computed again from the entry and the direction, so a late answer to a
    // subscription does not settle an unsubscription of the same topic.
    if (!connection_error && (!id || *id != std::to_string(MessageBuilderKucoin::message_id(entry, type)))) {
        return Confirmation::skipped();
    }
    if (kind == "ack") return Confirmation::confirmed();
    // A matching id is not enough: a message of another type that carries the same number settles
    // nothing.
    if (kind != "error") return Confirmation::skipped();
    std::string reason = text_member(*answer, "code");
    const std::string detail = text_member(*answer, "data");
    // Code 401 with data "token is expired" gives "401 token is expired"; the space is added only
    // when both parts have text.
    if (!detail.empty()) reason += (reason.empty() ? "" : " ") + detail;
    return Confirmation::refused(std::move(reason));
}

}  // namespace

// Needs no connection and changes no state: the same body and connect id give the same result.
// Failures come back without the prefix, which fetch_address adds.
std::expected<StreamAddress, std::string> address_of_answer(std::string_view body, std::string_view connect_id) {
    auto answer = json::from_str<BulletResponse>(body);
    if (!answer) return std::unexpected(answer.error().display());
    // Must precede `front()`, which is undefined on an empty vector.
    if (answer->data.instance_servers.empty()) return std::unexpected("the answer names no instance server");
    const InstanceServer& server = answer->data.instance_servers.front();
    std::optional<zq_core::client::ws::KeepAlive> keep_alive;
    // Both times must be above zero: an interval of 18000 with a timeout of 0 gives no keep-alive
    // at all, not half of one.
    if (server.ping_interval > 0 && server.ping_timeout > 0) {
        keep_alive = zq_core::client::ws::KeepAlive{std::chrono::milliseconds(server.ping_interval),
                                                    std::chrono::milliseconds(server.ping_timeout)};
    }
    // A copy, because `server` is a const reference into the parsed answer; the copy is moved into
    // the result at the end.
    std::string endpoint = server.endpoint;
    auto url = platform::net::ws::parse_ws_url(endpoint);
    if (!url) return std::unexpected("the instance server's endpoint is no WebSocket address");
    // The token travels in the query: never in the clear to another machine.
    if (!url->secure && !platform::net::ws::is_loopback_host(url->host)) {
        return std::unexpected("the instance server's endpoint is not a wss:// address");
    }
    // The query is appended below with its own "?", so an endpoint that already had one would
    // yield a malformed address.
    if (url->target.find('?') != std::string::npos) {
        return std::unexpected("the instance server's endpoint carries a query");
    }
    // The path "/" only satisfies the builder; just the query part is taken from it.
    zq_core::utils::UriQueryBuilder query("/");
    query.add_param("token", answer->data.token);
    query.add_param("connectId", connect_id);
    std::string address = endpoint + "?" + std::string(query.query());
    // `endpoint` may be moved only now, after `address` has been put together from it.
    return StreamAddress{std::move(endpoint), std::move(address), keep_alive};
}

MessageBuilderKucoin::MessageBuilderKucoin(std::string api_key, std::string api_secret, std::string api_passphrase,
                                           KucoinMarket market, zq_core::domain::Environment environment,
                                           EndpointKind kind, zq_core::client::rest::ExchangeClientSettings settings)
    : environment_(environment), market_(market), kind_(kind) {
    // Handler and headers are built for spot whatever `market` is. The market given is kept in
    // `market_` and later chooses only the host of the token request.
    ExchangeErrorHandler handler(false, default_ws_client_id(KucoinMarket::Spot, kind),
                                 zq_core::domain::exchanges::KucoinSpot);
    HeadersBuilderKucoin builder(KucoinMarket::Spot, std::move(api_key), std::move(api_secret),
                                 std::move(api_passphrase));
    rest_client_ = std::make_shared<const RestClient>(std::move(handler), std::move(builder), std::move(settings));
}

// Every call makes a new request and, on success, replaces the stored keep-alive. A failure leaves
// the earlier one in place.
platform::async::Awaitable<std::expected<StreamAddress, std::string>> MessageBuilderKucoin::fetch_address() const {
    const std::string_view path =
        kind_ == EndpointKind::WebsocketPrivate ? "/api/v1/bullet-private" : "/api/v1/bullet-public";
    std::string uri = "https://" + std::string(get_url(market_, environment_, EndpointKind::Rest)) + std::string(path);
    zq_core::client::rest::CallOptions options;
    options.redaction.response_content = true;  // the answer holds the token
    auto answer = co_await rest_client_->post(std::move(uri), std::nullopt, std::nullopt, "login", "", options);
    if (!answer) co_return std::unexpected(std::string(fetch_failure) + answer.error().to_string());
    // A fresh connect id is made for each answer, so two connections do not share one.
    auto address = address_of_answer(answer->content, new_connect_id());
    if (!address) co_return std::unexpected(std::string(parse_failure) + address.error());
    {
        // The lock covers only the assignment and is released without a suspension in between. An
        // answer without usable times stores none, clearing what an earlier one had set. The value
        // sits behind a pointer, which is why this const method can change it.
        std::lock_guard lock(keep_alive_->mutex);
        keep_alive_->value = address->keep_alive;
    }
    co_return std::move(*address);
}

// Called for an address to dial; only the secret `url` is handed on, and the keep-alive of the
// same answer has been stored by then.
platform::async::Awaitable<std::expected<std::string, std::string>> MessageBuilderKucoin::build_url() const {
    auto address = co_await fetch_address();
    if (!address) co_return std::unexpected(std::move(address.error()));
    co_return std::move(address->url);
}

// Returns a copy taken under the lock, as a reconnection may be storing a newer value. Before the
// first successful token request there is none.
std::optional<zq_core::client::ws::KeepAlive> MessageBuilderKucoin::asked_keep_alive() const {
    std::lock_guard lock(keep_alive_->mutex);
    return keep_alive_->value;
}

// The token in the address authenticates the stream: the first message is a ping.
Message MessageBuilderKucoin::build_auth_message() const { return build_ping_message(); }

Message MessageBuilderKucoin::build_subscribe_message(SubscriptionMessage entry) const {
    return subscription(entry, "subscribe");
}

Message MessageBuilderKucoin::build_unsubscribe_message(SubscriptionMessage entry) const {
    return subscription(entry, "unsubscribe");
}

// The id is sent as text and is new for each ping, while a subscription's id is a repeatable
// number.
Message MessageBuilderKucoin::build_ping_message() const {
    json::Value::Object body{{"id", json::Value(std::to_string(random_id()))}, {"type", json::Value("ping")}};
    return Message::text(json::to_string(json::Value(std::move(body))));
}

Confirmation MessageBuilderKucoin::confirms_subscription(const SubscriptionMessage& entry,
                                                         const Message& message) const {
    return answer_of(entry, message, "subscribe");
}

Confirmation MessageBuilderKucoin::confirms_unsubscription(const SubscriptionMessage& entry,
                                                           const Message& message) const {
    return answer_of(entry, message, "unsubscribe");
}

// FNV-1a over the type, a separator and the topic.
std::uint32_t MessageBuilderKucoin::message_id(const SubscriptionMessage& entry, std::string_view type) {
    // The unsigned product wraps modulo 2^32, as the hash intends. The constants and the order of
    // mixing decide the id, and since sending and matching both come through here, they change
    // together.
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::string_view text) {
        for (const char c : text) {
            // Going through unsigned char keeps a byte above 127 from being sign-extended into the
            // upper bits of the hash.
            hash ^= static_cast<unsigned char>(c);
            hash *= 16777619u;
        }
    };
    mix(type);
    // The newline marks where the type ends, so the hashed text for a wallet subscription is
    // "subscribe", a newline, then "/account/balance".
    mix("\n");
    mix(entry.topic);
    return hash;
}

// `privateChannel` is true when the entry has a parameter of that name, whatever its value.
// `response` is always true, because answer_of waits for an ack or an error.
Message MessageBuilderKucoin::subscription(const SubscriptionMessage& entry, std::string_view type) const {
    json::Value::Object body{
        {"id", json::Value(json::Number::from_u64(message_id(entry, type)))},
        {"privateChannel", json::Value(entry.params.contains("privateChannel"))},
        {"response", json::Value(true)},
        {"topic", json::Value(entry.topic)},
        {"type", json::Value(std::string(type))},
    };
    auto message = Message::text(json::to_string(json::Value(std::move(body))));
    // The payload can be logged whole because the token travels in the address and not in this
    // message.
    KN_LOG_INFO(message_builder_target, "[build_request] Websocket subscription message {}", message.payload);
    return message;
}

}  // namespace ri_vevizidav::kucoin
