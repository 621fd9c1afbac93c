#include "zq_core/client/rest/exchange_client.h"

#include <algorithm>
#include <variant>

#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/net/http/endpoint_overrides.h"
#include "platform/net/http/header.h"
#include "platform/net/http/http_client.h"
#include "platform/net/http/send_gate.h"
#include "platform/text/debug.h"
#include "platform/text/duration.h"
#include "platform/text/uuid.h"
#include "platform/text/utf8.h"
#include "zq_core/utils/time.h"
#include "platform/text/excerpt.h"

namespace zq_core::client::rest::detail {

namespace {

constexpr std::string_view log_target = "zq_core::client::rest::exchange_client";

namespace http = platform::net::http;
using domain::ExchangeError;
using platform::text::Uuid;

using SendOutcome = std::expected<http::Response, http::HttpError>;
// The send loop ends with the outcome of its last attempt, or with the text of a request that could not be
// built (nothing was sent for it).
using LoopResult = std::expected<SendOutcome, std::string>;

// "Error during creation of http GET request <id>"
std::string request_build_error_text(HttpMethod method, const Uuid& request_id) {
    std::string text = "Error during creation of http ";
    text.append(http::method_text(method));
    text.append(" request ");
    request_id.write(text);
    return text;
}

// Whether the call's request may be sent again once it may have reached the exchange.
bool may_repeat(const Call& call) { return call.options.idempotent.value_or(http::resendable_by_default(call.method)); }

// "POST request, request_id: <id>, may have been sent: <cause>": the request may not be repeated, may have reached
// the exchange, and nothing says what became of it.
ExchangeError maybe_sent(HttpMethod method, const Uuid& request_id, std::string_view cause) {
    std::string text(http::method_text(method));
    text.append(" request, request_id: ");
    request_id.write(text);
    text.append(", may have been sent: ");
    text.append(cause);
    return ExchangeError::maybe_sent(std::move(text));
}

// Why an answer does not tell what became of the request, when it does not: a server error (a gateway or the
// exchange failed, possibly after acting on it), or an answer the exchange's error reading cannot read. A
// refusal (4xx) and an answer the exchange's error reading judged are the exchange's verdict.
std::optional<std::string> unknown_fate(const RestResponse& response, const std::optional<ExchangeError>& error) {
    if (response.status >= 500) {
        std::string cause = "status " + std::to_string(response.status);
        if (error) {
            cause.append(": ");
            cause.append(error->debug());
        }
        return cause;
    }
    if (response.status < 400 && error && error->kind() == domain::ExchangeErrorKind::ParsingError) {
        return error->message;
    }
    return std::nullopt;
}

// One attempt's request: the exchange's headers (signed afresh), the URL, Connection: keep-alive, the body.
// Fails with the builder's diagnostic text when the headers builder fails or adds a header that HTTP does
// not allow; such a request is never sent.
std::expected<http::Request, std::string> build_request(BuilderRef builder, const Call& call,
                                                        const std::shared_ptr<http::SendGate>& gate) {
    RequestToSign to_sign;
    to_sign.method = call.method;
    to_sign.url = call.url;
    to_sign.path = url_path(call.url);
    to_sign.query = url_query(call.url);
    to_sign.body = call.body;
    if (call.payload_json) to_sign.payload_json = std::string_view(*call.payload_json);
    to_sign.extra = call.extra ? &*call.extra : nullptr;

    HeaderList headers;
    if (auto failure = builder.build(builder.builder, headers, to_sign)) {
        return std::unexpected(http::HttpError(http::HttpErrorKind::Builder, call.url, std::move(*failure)).debug());
    }
    http::Request request;
    request.method = call.method;
    request.url = call.url;
    request.headers.reserve(headers.size() + 1);
    for (HeaderField& field : headers) {
        if (auto refusal = http::header_refusal(field.name, field.value)) {
            // The header's name is shown, never its value: values carry keys and signatures.
            std::string source = *refusal;
            source.append(" (header ");
            platform::text::write_debug(source, std::string_view(field.name));
            source.push_back(')');
            return std::unexpected(http::HttpError(http::HttpErrorKind::Builder, call.url, std::move(source)).debug());
        }
        request.headers.push_back(http::Header{std::move(field.name), std::move(field.value)});
    }
    request.headers.push_back(http::Header{"Connection", "keep-alive"});
    request.body = call.body;
    // The transport never sends a request a second time on its own unless the call could be repeated.
    request.resendable = call.options.idempotent;
    request.gate = gate;
    return request;
}

boost::asio::awaitable<LoopResult> send_with_retries(http::HttpClient& client, const ErrorHandlerBase& handler,
                                                     BuilderRef builder, const ExchangeClientSettings& settings,
                                                     const Call& call, const Uuid& request_id,
                                                     std::int64_t start_time_ns,
                                                     const std::shared_ptr<http::SendGate>& gate,
                                                     platform::text::UtcTime& sent_at) {
    const bool idempotent = may_repeat(call);
    const std::string_view path = url_path(call.url);
    std::uint8_t attempts_left = std::max<std::uint8_t>(settings.max_attempts, 1);
    for (;;) {
        --attempts_left;
        auto request = build_request(builder, call, gate);
        if (!request) {
            std::string text = request_build_error_text(call.method, request_id);
            text.append(": ");
            text.append(request.error());
            co_return std::unexpected(std::move(text));
        }
        handler.log_request(call.name, request_id, start_time_ns, call.body, path, call.options.redaction);
        sent_at = utils::now_utc();
        SendOutcome outcome = co_await client.send(std::move(*request));
        if (outcome) co_return LoopResult(std::move(outcome));
        if (outcome.error().kind() == http::HttpErrorKind::Canceled) {
            // Cut short as asked (its caller stopped waiting, its client closed): said once, never sent again.
            KN_LOG_INFO(log_target, "REQUEST: [{}] Cancelled before its answer came: it is not sent again", call.name);
            co_return LoopResult(std::move(outcome));
        }
        // A request that may have reached the exchange is sent again only when sending it twice is harmless; one
        // that failed for a limit of this process (memory, descriptors) is not: the network is not what failed.
        if (attempts_left == 0 || outcome.error().process_limit_met() ||
            (!idempotent && outcome.error().may_have_been_sent())) {
            co_return LoopResult(std::move(outcome));
        }
        KN_LOG_WARN(log_target, "REQUEST: [{}] Failed to send request: {}", call.name, outcome.error().debug());
        KN_LOG_WARN(log_target, "REQUEST: [{}] {} retries remaining", call.name, attempts_left);
        const platform::async::Duration pause = settings.retry_pause;
        co_await platform::async::sleep(pause);
    }
}

boost::asio::awaitable<RestResult> handle_response(const ErrorHandlerBase& handler,
                                                   const ExchangeClientSettings& settings, SendOutcome outcome,
                                                   HttpMethod method, std::string_view name, std::string description,
                                                   Uuid request_id, const std::int64_t& start_time_ns,
                                                   CallOptions options, bool repeatable,
                                                   platform::text::UtcTime sent_at) {
    const Redaction redaction = options.redaction;
    if (!outcome) {
        if (!repeatable && outcome.error().may_have_been_sent()) {
            co_return std::unexpected(maybe_sent(method, request_id, outcome.error().debug()));
        }
        std::string message = "Unable to send ";
        message.append(http::method_text(method));
        message.append(" request, request_id: ");
        request_id.write(message);
        message.append(": ");
        message.append(outcome.error().debug());
        co_return std::unexpected(ExchangeError::send_error(std::move(message)));
    }
    http::Response response = std::move(*outcome);
    const std::uint16_t status = response.status();
    HeaderMap header;
    for (const http::Header& h : response.headers()) header.append(h.name, h.value);

    const platform::async::Duration body_timeout = settings.body_timeout;
    std::expected<std::string, http::HttpError> body = co_await response.body(body_timeout);
    if (!body) {
        constexpr std::string_view failure = "Unable to convert response body to bytes";
        if (!repeatable) {
            const std::string cause = std::string(failure) + ": " + body.error().debug();
            co_return std::unexpected(maybe_sent(method, request_id, cause));
        }
        std::string message(failure);
        message.append(", request_id: ");
        request_id.write(message);
        message.append(": ");
        message.append(body.error().debug());
        co_return std::unexpected(ExchangeError::parsing_error(std::move(message)));
    }
    if (auto invalid = platform::text::validate_utf8(*body)) {
        std::string message = "Unable to convert response content from utf8: ";
        platform::text::write_bytes_excerpt_debug(message, *body);
        if (!repeatable) {
            message.append(": ");
            message.append(invalid->debug());
            co_return std::unexpected(maybe_sent(method, request_id, message));
        }
        message.append(", request_id: ");
        request_id.write(message);
        message.append(": ");
        message.append(invalid->debug());
        co_return std::unexpected(ExchangeError::parsing_error(std::move(message)));
    }

    RestResponse rest_response{status, std::move(*body), std::move(header)};
    handler.observe_clock(rest_response, sent_at, utils::now_utc());
    handler.log_response(name, description, rest_response, request_id, start_time_ns, redaction);
    auto error = handler.map_error_response(rest_response, description, request_id, redaction,
                                            options.asks_again_when_rate_limited, options.refusals_said);
    if (!repeatable) {
        if (auto cause = unknown_fate(rest_response, error)) {
            co_return std::unexpected(maybe_sent(method, request_id, *cause));
        }
    }
    if (error) co_return std::unexpected(std::move(*error));
    co_return RestResult(std::move(rest_response));
}

}  // namespace

std::shared_ptr<http::HttpClient> make_http_client(const http::ClientOptions& options) {
    return std::make_shared<http::HttpClient>(options);
}

boost::asio::awaitable<void> close_http_client(std::shared_ptr<http::HttpClient> client) { co_await client->close(); }

boost::asio::awaitable<RestResult> execute(http::HttpClient& client, const ErrorHandlerBase& handler,
                                           BuilderRef builder, const ExchangeClientSettings& settings, Call call) {
    const std::int64_t start_time_ns = utils::now_nanos();
    const Uuid request_id = Uuid::new_v4();
    // Every REST request passes here, so redirected origins (tests, the offline demo, mirrors) apply to all
    // of them; the headers builder then signs the URL that is actually sent.
    auto redirected = http::apply_endpoint_overrides(call.url);
    if (!redirected) co_return std::unexpected(ExchangeError::send_error(std::move(redirected.error())));
    call.url = std::move(*redirected);

    // All attempts and pauses race one deadline, fixed here. The gate tells, once the deadline has passed,
    // whether a request that may not be repeated had started to go out (and stops it if not).
    const bool repeatable = may_repeat(call);
    const auto gate = std::make_shared<http::SendGate>();
    platform::text::UtcTime sent_at = utils::now_utc();
    auto sending =
        send_with_retries(client, handler, builder, settings, call, request_id, start_time_ns, gate, sent_at);
    const platform::async::Duration limit = settings.request_timeout;
    auto timer = platform::async::sleep(limit);
    auto raced =
        co_await platform::async::race(platform::async::RaceStart::Random, std::move(sending), std::move(timer));
    if (raced.index() == 1) {
        std::string message = "Request timed out in ";
        platform::text::write_duration_debug(message, settings.request_timeout);
        message += " (no answer from " + call.url.substr(0, call.url.find('?')) + ")";
        if (!repeatable && !gate->withdraw()) co_return std::unexpected(maybe_sent(call.method, request_id, message));
        co_return std::unexpected(ExchangeError::timeout(std::move(message)));
    }
    LoopResult sent = std::move(std::get<0>(raced));
    if (!sent) co_return std::unexpected(ExchangeError::send_error(std::move(sent.error())));

    RestResult result = co_await handle_response(handler, settings, std::move(*sent), call.method, call.name,
                                                 std::move(call.description), request_id, start_time_ns, call.options,
                                                 repeatable, sent_at);
    co_return result;
}

}  // namespace zq_core::client::rest::detail
