#pragma once

// The management service's client: `ManagementClient::connect` opens one gRPC channel (TLS always verified, plain
// HTTP/2 only to loopback) and `SecretServiceClient::get_secrets_by_user` makes the one call the system uses,
// "/zq.management.services.SecretService/GetSecretsByUser", authorised by "authorization: Token <token>".
//
// The answer is decoded strictly: one that does not read fails the call with Internal and the decoder's message
// ("failed to decode Protobuf message: ..."). gRPC's callback API is bridged to Asio: the completion is posted to the
// waiting coroutine, no pool thread waits, cancelling the awaitable cancels the call, and every wait is bounded
// (connect and call deadlines). Light: no gRPC or protobuf header; the token is kept inside and never shown.

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/executor.h"
#include "zqapi_management/endpoint.h"

namespace zqapi_management {

struct ClientOptions {
    // Longest wait for the channel (TCP, TLS, HTTP/2): past it, "transport error".
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // Deadline of each call: past it, the call fails with DeadlineExceeded.
    std::chrono::milliseconds call_timeout{std::chrono::seconds(10)};
};

// A failed call: the gRPC status, the server's details and its response metadata.
struct CallStatus {
    int code = 0;
    std::string message;
    std::string details;
    std::vector<std::pair<std::string, std::string>> metadata;

    // "status: Internal, message: \"...\", details: [], metadata: {...}"
    std::string display() const;
    // The code's name and the head of the message, for answers that must stay short: "Unavailable: ...".
    std::string summary() const;
};

// Ends this library's use of gRPC: cancels the calls in flight, fails the connects waiting, shuts the connectivity
// queue down and joins its thread (a pending watch reports at the latest at its connect deadline), then, once no
// channel of ours is held any more, waits (10 s at most) until gRPC has ended itself and its threads. Connects and
// calls after it fail at once with an error. Idempotent. Must run before the process's statics are destroyed, as
// gRPC's own may be gone by then: the Python module's exit hook calls it, after the runtime has stopped.
void shutdown();

// The name of a gRPC status code ("DeadlineExceeded").
std::string_view status_code_name(int code);

// One `SecretWithValue` of the answer as the lookup reads it: the id of its `secret` (none without one), the e-mail
// address of the secret's owner (its `email`; none without a `secret` or when empty) and each entry of `values` as
// the JSON text of its value. Holds secrets: no debug or display form.
struct SecretEntry {
    std::optional<std::string> secret_id;
    std::optional<std::string> owner_email;
    std::map<std::string, std::string> values_json;
};

namespace detail {
struct Connection;
}

class SecretServiceClient {
public:
    // The user's secrets in the service's order, or the call's status.
    platform::async::Awaitable<std::expected<std::vector<SecretEntry>, CallStatus>> get_secrets_by_user() const;

private:
    friend class ManagementClient;
    std::shared_ptr<detail::Connection> connection_;
};

class ManagementClient {
public:
    // Opens the channel to `url` and waits until it is ready. `ca_certificate` (PEM) replaces the system roots
    // (SSL_CERT_FILE honoured); the server's name is always verified.
    static platform::async::Awaitable<std::expected<ManagementClient, ConnectionError>> connect(
        std::string url, std::optional<std::string> ca_certificate, std::string token, ClientOptions options = {});

    const SecretServiceClient& secret_service() const { return secret_service_; }

private:
    SecretServiceClient secret_service_;
};

}  // namespace zqapi_management
