#pragma once

// The generic REST client every exchange market holds: an HTTPS client with a connection pool of its own,
// the exchange's error handler and the exchange's headers builder. Every REST request of the system goes
// through one of its five request operations, which share one send routine:
//
// - the call is stamped once with a start time and a random request id;
// - up to 5 attempts, each built afresh (the headers builder signs it again), logged and sent; a transport
//   failure with attempts left is reported by two warnings and followed by a 20 ms pause;
// - a request that may have reached the exchange is retried only for GET (or when the call is marked
//   idempotent): a retried order could be placed twice, so POST, PUT, PATCH and DELETE are retried only
//   when the connection could not be established;
// - all attempts and pauses race one 10-second limit ("Request timed out in 10s (no answer from
//   https://api.bybit.com/v5/order/create)": the address sent to, without its query, which may hold a signature);
// - a request that may not be repeated ends with a MaybeSent error ("POST request, request_id: ..., may have
//   been sent: <cause>") when it may have reached the exchange and no answer tells what became of it: its
//   connection ended unanswered, the limit passed after it had started to go out, the answer was a 5xx, or its
//   body could not be read in full, was not text, or could not be read by the exchange's error reading. Only
//   the exchange knows whether it acted on it;
// - origins named in KESTRELON_ENDPOINT_OVERRIDES are redirected before the first attempt;
// - the response head then goes to the response handling, whose body read has its own deadline; the
//   response is logged, judged by the error handler and given back, or the error is.
//
//     ExchangeClient<BybitErrorHook, HeadersBuilderBybit> client(std::move(handler), std::move(builder));
//     auto reply = co_await client.get(url, std::nullopt, std::nullopt, "get_fee_rate", "Get fee rate");
//
// The client must outlive its calls; calls on one client may run at the same time.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "platform/json/write.h"
#include "platform/text/debug.h"
#include "zq_core/client/rest/exchange_client_settings.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace platform::net::http {
class HttpClient;
}

namespace zq_core::client::rest {

using RestResult = std::expected<RestResponse, domain::ExchangeError>;

// Per-call marks set by the exchange operation that makes the call.
struct CallOptions {
    // Texts of the call that carry a secret are replaced by a marker in the log lines.
    Redaction redaction;
    // Whether a request that may have reached the exchange may be sent again. Absent: only GET may.
    std::optional<bool> idempotent;
    // The operation asks again when the exchange refuses it for its rate limit, and says so itself: such a refusal
    // is logged at DEBUG (every other error as usual).
    bool asks_again_when_rate_limited = false;
    // The operation's caller says every refusal of the exchange in a line of its own, with when it asks again (a
    // recovery's query): each refusal is logged at DEBUG, the rate limit's too.
    bool refusals_said = false;
};

// The payload type of calls that have none.
struct NoPayload {};

namespace detail {

// A type-erased reference to the client's headers builder.
struct BuilderRef {
    const void* builder;
    std::optional<std::string> (*build)(const void* builder, HeaderList& headers, const RequestToSign& request);
};

struct Call {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string body;                         // sent as is (empty for GET)
    std::optional<std::string> payload_json;  // given to the headers builder
    std::optional<HeaderParams> extra;
    std::string_view name;
    std::string description;
    CallOptions options;
};

// The one send routine of the five request operations.
boost::asio::awaitable<RestResult> execute(platform::net::http::HttpClient& http, const ErrorHandlerBase& handler,
                                           BuilderRef builder, const ExchangeClientSettings& settings, Call call);

std::shared_ptr<platform::net::http::HttpClient> make_http_client(const platform::net::http::ClientOptions& options);
// HttpClient::close, the client held until it is done.
boost::asio::awaitable<void> close_http_client(std::shared_ptr<platform::net::http::HttpClient> client);

template <class Payload>
std::optional<std::string> payload_text(const std::optional<Payload>& payload) {
    if constexpr (std::is_same_v<Payload, NoPayload>) {
        return std::nullopt;
    } else {
        if (!payload) return std::nullopt;
        return platform::json::to_string(*payload);
    }
}

}  // namespace detail

template <ErrorBodyHook Hook, HeadersBuilder Builder>
class ExchangeClient {
public:
    using error_handler_type = ExchangeErrorHandler<Hook>;
    using headers_builder_type = Builder;

    ExchangeClient(error_handler_type error_handler, Builder headers_builder, ExchangeClientSettings settings = {})
        : settings_(std::move(settings)),
          client_(detail::make_http_client(settings_.http)),
          error_handler_(std::move(error_handler)),
          headers_builder_(std::move(headers_builder)) {}

    ExchangeClient(const ExchangeClient&) = delete;
    ExchangeClient& operator=(const ExchangeClient&) = delete;
    // Movable while no call is under way (calls refer to the client's members).
    ExchangeClient(ExchangeClient&&) noexcept = default;
    ExchangeClient& operator=(ExchangeClient&&) noexcept = default;

    // Closes the client's connections and joins its transport thread (HttpClient::close); completes once they are
    // gone. Every call after it fails, and so do the calls still in flight.
    boost::asio::awaitable<void> close() const { return detail::close_http_client(client_); }

    const error_handler_type& error_handler() const { return error_handler_; }
    const Builder& headers_builder() const { return headers_builder_; }
    const ExchangeClientSettings& settings() const { return settings_; }

    // `uri`: the complete request address, query included, sent byte for byte. `payload`: for GET, given to
    // the headers builder only; for the other methods written as compact JSON and sent as the body.
    // `extra`: given to the headers builder. `name`: the operation's name (static text) for the log lines.
    // `description`: a short description for the response log line and the error log.
    template <class Payload>
    boost::asio::awaitable<RestResult> get(std::string uri, std::optional<Payload> payload,
                                           std::optional<HeaderParams> extra, std::string_view name,
                                           std::string description, CallOptions options = {}) const {
        return send(HttpMethod::Get, std::move(uri), payload, std::move(extra), name, std::move(description), options);
    }
    template <class Payload>
    boost::asio::awaitable<RestResult> post(std::string uri, std::optional<Payload> payload,
                                            std::optional<HeaderParams> extra, std::string_view name,
                                            std::string description, CallOptions options = {}) const {
        return send(HttpMethod::Post, std::move(uri), payload, std::move(extra), name, std::move(description), options);
    }
    template <class Payload>
    boost::asio::awaitable<RestResult> put(std::string uri, std::optional<Payload> payload,
                                           std::optional<HeaderParams> extra, std::string_view name,
                                           std::string description, CallOptions options = {}) const {
        return send(HttpMethod::Put, std::move(uri), payload, std::move(extra), name, std::move(description), options);
    }
    template <class Payload>
    boost::asio::awaitable<RestResult> patch(std::string uri, std::optional<Payload> payload,
                                             std::optional<HeaderParams> extra, std::string_view name,
                                             std::string description, CallOptions options = {}) const {
        return send(HttpMethod::Patch, std::move(uri), payload, std::move(extra), name, std::move(description),
                    options);
    }
    template <class Payload>
    boost::asio::awaitable<RestResult> delete_(std::string uri, std::optional<Payload> payload,
                                               std::optional<HeaderParams> extra, std::string_view name,
                                               std::string description, CallOptions options = {}) const {
        return send(HttpMethod::Delete, std::move(uri), payload, std::move(extra), name, std::move(description),
                    options);
    }

    // Any of the five by its method: `request(HttpMethod::Put, ...)` is `put(...)`.
    template <class Payload>
    boost::asio::awaitable<RestResult> request(HttpMethod method, std::string uri, std::optional<Payload> payload,
                                               std::optional<HeaderParams> extra, std::string_view name,
                                               std::string description, CallOptions options = {}) const {
        return send(method, std::move(uri), payload, std::move(extra), name, std::move(description), options);
    }

    // The same operations for calls without a payload: `get(uri, std::nullopt, std::nullopt, name, description)`.
    boost::asio::awaitable<RestResult> get(std::string uri, std::nullopt_t, std::optional<HeaderParams> extra,
                                           std::string_view name, std::string description,
                                           CallOptions options = {}) const {
        return get(std::move(uri), std::optional<NoPayload>(), std::move(extra), name, std::move(description), options);
    }
    boost::asio::awaitable<RestResult> post(std::string uri, std::nullopt_t, std::optional<HeaderParams> extra,
                                            std::string_view name, std::string description,
                                            CallOptions options = {}) const {
        return post(std::move(uri), std::optional<NoPayload>(), std::move(extra), name, std::move(description),
                    options);
    }
    boost::asio::awaitable<RestResult> put(std::string uri, std::nullopt_t, std::optional<HeaderParams> extra,
                                           std::string_view name, std::string description,
                                           CallOptions options = {}) const {
        return put(std::move(uri), std::optional<NoPayload>(), std::move(extra), name, std::move(description), options);
    }
    boost::asio::awaitable<RestResult> patch(std::string uri, std::nullopt_t, std::optional<HeaderParams> extra,
                                             std::string_view name, std::string description,
                                             CallOptions options = {}) const {
        return patch(std::move(uri), std::optional<NoPayload>(), std::move(extra), name, std::move(description),
                     options);
    }
    boost::asio::awaitable<RestResult> delete_(std::string uri, std::nullopt_t, std::optional<HeaderParams> extra,
                                               std::string_view name, std::string description,
                                               CallOptions options = {}) const {
        return delete_(std::move(uri), std::optional<NoPayload>(), std::move(extra), name, std::move(description),
                       options);
    }

    // ExchangeClient { client: Client, error_handler: ExchangeErrorHandler, headers_builder: <builder> }
    void write_debug(std::string& out) const {
        platform::text::DebugStruct s(out, "ExchangeClient");
        s.field("client", platform::text::Verbatim{"Client"});
        s.field("error_handler", platform::text::Verbatim{"ExchangeErrorHandler"});
        if constexpr (platform::text::HasDebug<Builder>) {
            s.field("headers_builder", headers_builder_);
        } else {
            s.field("headers_builder", platform::text::Verbatim{".."});
        }
        s.finish();
    }

private:
    template <class Payload>
    boost::asio::awaitable<RestResult> send(HttpMethod method, std::string uri, const std::optional<Payload>& payload,
                                            std::optional<HeaderParams> extra, std::string_view name,
                                            std::string description, CallOptions options) const {
        detail::Call call;
        call.method = method;
        call.url = std::move(uri);
        call.payload_json = detail::payload_text(payload);
        if (method != HttpMethod::Get && call.payload_json) call.body = *call.payload_json;
        call.extra = std::move(extra);
        call.name = name;
        call.description = std::move(description);
        call.options = options;
        detail::BuilderRef ref{&headers_builder_, &build_with};
        return detail::execute(*client_, error_handler_, ref, settings_, std::move(call));
    }

    static std::optional<std::string> build_with(const void* builder, HeaderList& headers,
                                                 const RequestToSign& request) {
        const Builder& b = *static_cast<const Builder*>(builder);
        if constexpr (std::is_void_v<decltype(b.build_headers(headers, request))>) {
            b.build_headers(headers, request);
            return std::nullopt;
        } else {
            return b.build_headers(headers, request);
        }
    }

    ExchangeClientSettings settings_;
    std::shared_ptr<platform::net::http::HttpClient> client_;
    error_handler_type error_handler_;
    Builder headers_builder_;
};

}  // namespace zq_core::client::rest

template <class Hook, class Builder>
struct platform::text::Debug<zq_core::client::rest::ExchangeClient<Hook, Builder>> {
    static void write(std::string& out, const zq_core::client::rest::ExchangeClient<Hook, Builder>& c) {
        c.write_debug(out);
    }
};
