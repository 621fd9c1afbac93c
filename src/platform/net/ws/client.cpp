#include "platform/net/ws/client.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/net/ws/detail/basic_core.h"
#include "platform/net/ws/url.h"

namespace platform::net::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using detail::BasicCore;
using detail::ConnectionCore;
using detail::ConnectionHandle;
using detail::Strand;

namespace {

using PlainCore = BasicCore<beast::tcp_stream>;
using TlsCore = BasicCore<beast::ssl_stream<beast::tcp_stream>>;

bool is_token_char(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::expected<void, WsError> check_headers(const Headers& headers) {
    for (const auto& [name, value] : headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return is_token_char(c); }))
            return std::unexpected(WsError(WsErrorKind::http_format, "invalid HTTP header name"));
        // The value is never shown: header values often are credentials.
        const bool clean =
            std::all_of(value.begin(), value.end(), [](unsigned char c) { return c >= 0x20 ? c != 0x7f : c == '\t'; });
        if (!clean) return std::unexpected(WsError(WsErrorKind::http_format, "invalid value for HTTP header " + name));
    }
    return {};
}

std::expected<std::shared_ptr<asio::ssl::context>, WsError> make_tls_context(const ConnectOptions& options) {
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    beast::error_code ec;
    // OpenSSL's default paths honour SSL_CERT_FILE and SSL_CERT_DIR.
    if (options.ca_file)
        context->load_verify_file(*options.ca_file, ec);
    else
        context->set_default_verify_paths(ec);
    if (ec) return std::unexpected(WsError(WsErrorKind::tls, ec.message()));
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    context->set_verify_mode(asio::ssl::verify_peer, ec);
    if (ec) return std::unexpected(WsError(WsErrorKind::tls, ec.message()));
    return context;
}

// Peer verification against the host name (or IP literal), and SNI for names.
std::expected<void, WsError> configure_tls_stream(SSL* ssl, const std::string& host) {
    beast::error_code not_an_address;
    asio::ip::make_address(host, not_an_address);
    if (!not_an_address) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1)
            return std::unexpected(WsError(WsErrorKind::tls, "cannot set the expected IP address"));
    } else {
        if (SSL_set1_host(ssl, host.c_str()) != 1)
            return std::unexpected(WsError(WsErrorKind::tls, "cannot set the expected host name"));
        if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)
            return std::unexpected(WsError(WsErrorKind::tls, "cannot set the server name indication"));
    }
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    return {};
}

template <class Core>
void configure_websocket(Core& core, const Headers& headers, const ConnectOptions& options) {
    auto& socket = core.socket();
    core.set_max_message_size(options.max_message_size);
    socket.auto_fragment(false);
    socket.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        request.set(http::field::user_agent, "kestrelon");
        for (const auto& [name, value] : headers) request.set(name, value);
    }));
}

template <class Core>
asio::awaitable<std::expected<void, WsError>> upgrade(Core& core, const WsUrl& url, const ConnectOptions& options) {
    auto& socket = core.socket();
    websocket::response_type response;
    auto [ec] =
        co_await socket.async_handshake(response, url.host_header(), url.target, asio::as_tuple(asio::use_awaitable));
    if (ec == websocket::error::upgrade_declined)
        co_return std::unexpected(
            WsError::http_response(static_cast<std::uint16_t>(response.result_int()), std::move(response.body())));
    if (ec) co_return std::unexpected(detail::error_from_code(ec));
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options.close_timeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    socket.set_option(timeouts);
    co_return std::expected<void, WsError>{};
}

// Resolution, TCP, TLS and upgrade, all on the connection's strand.
asio::awaitable<std::expected<std::shared_ptr<ConnectionCore>, WsError>> open_on_strand(Strand strand, WsUrl url,
                                                                                        Headers headers,
                                                                                        ConnectOptions options) {
    using Result = std::expected<std::shared_ptr<ConnectionCore>, WsError>;
    tcp::resolver resolver(strand);
    auto [resolve_ec, resolved] =
        co_await resolver.async_resolve(url.host, std::to_string(url.port), asio::as_tuple(asio::use_awaitable));
    if (resolve_ec) co_return std::unexpected(detail::error_from_code(resolve_ec));
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : resolved) {
        // Plain connections carry credentials in the clear: only to this machine.
        if (url.secure || entry.endpoint().address().is_loopback()) endpoints.push_back(entry.endpoint());
    }
    if (endpoints.empty())
        co_return std::unexpected(WsError(WsErrorKind::url, "plain ws:// is only allowed to loopback addresses"));

    if (!url.secure) {
        auto core = std::make_shared<PlainCore>(nullptr, strand, strand);
        auto [ec, endpoint] = co_await beast::get_lowest_layer(core->socket())
                                  .async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
        if (ec) co_return std::unexpected(detail::error_from_code(ec));
        configure_websocket(*core, headers, options);
        auto upgraded = co_await upgrade(*core, url, options);
        if (!upgraded) co_return std::unexpected(std::move(upgraded.error()));
        co_return Result(std::move(core));
    }

    auto context = make_tls_context(options);
    if (!context) co_return std::unexpected(std::move(context.error()));
    // The SSL object holds its own reference to the context; the core keeps ours all the same.
    auto core = std::make_shared<TlsCore>(*context, strand, strand, **context);
    auto& tls = core->socket().next_layer();
    if (auto configured = configure_tls_stream(tls.native_handle(), url.host); !configured)
        co_return std::unexpected(std::move(configured.error()));
    {
        auto [ec, endpoint] = co_await beast::get_lowest_layer(core->socket())
                                  .async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
        if (ec) co_return std::unexpected(detail::error_from_code(ec));
    }
    {
        auto [ec] = co_await tls.async_handshake(asio::ssl::stream_base::client, asio::as_tuple(asio::use_awaitable));
        if (ec) co_return std::unexpected(detail::error_from_code(ec));
    }
    configure_websocket(*core, headers, options);
    auto upgraded = co_await upgrade(*core, url, options);
    if (!upgraded) co_return std::unexpected(std::move(upgraded.error()));
    co_return Result(std::move(core));
}

asio::awaitable<std::expected<Message, WsError>> next_on(std::shared_ptr<ConnectionCore> core) {
    co_return co_await core->next();
}

asio::awaitable<std::expected<void, WsError>> send_on(std::shared_ptr<ConnectionCore> core, Message message) {
    co_return co_await core->send(std::move(message));
}

}  // namespace

asio::awaitable<std::expected<Connection, WsError>> connect(std::string url_text, Headers headers,
                                                            ConnectOptions options) {
    auto url = parse_ws_url(url_text);
    if (!url) co_return std::unexpected(std::move(url.error()));
    if (auto checked = check_headers(headers); !checked) co_return std::unexpected(std::move(checked.error()));

    using namespace asio::experimental::awaitable_operators;
    auto executor = co_await asio::this_coro::executor;
    Strand strand = asio::make_strand(executor);
    asio::steady_timer deadline(executor, options.connect_timeout);
    std::variant<std::expected<std::shared_ptr<ConnectionCore>, WsError>, std::tuple<beast::error_code>> outcome;
    try {
        outcome = co_await (asio::co_spawn(strand, open_on_strand(strand, std::move(*url), std::move(headers), options),
                                           asio::use_awaitable) ||
                            deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
    } catch (const std::exception&) {
        co_return std::unexpected(detail::cancelled_error());
    }
    if (outcome.index() == 1) {
        if (std::get<0>(std::get<1>(outcome)) == asio::error::operation_aborted)
            co_return std::unexpected(detail::cancelled_error());
        co_return std::unexpected(WsError(WsErrorKind::io, "Connection timed out"));
    }
    auto opened = std::move(std::get<0>(outcome));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Connection(std::make_shared<ConnectionHandle>(std::move(*opened)));
}

asio::awaitable<std::expected<Message, WsError>> Reader::next() {
    auto core = handle_->core;
    co_return co_await asio::co_spawn(core->strand(), next_on(core), asio::use_awaitable);
}

asio::awaitable<std::expected<void, WsError>> Writer::send(Message message) {
    auto core = handle_->core;
    co_return co_await asio::co_spawn(core->strand(), send_on(core, std::move(message)), asio::use_awaitable);
}

asio::awaitable<std::expected<void, WsError>> Writer::send_text(std::string text) {
    return send(Message::text(std::move(text)));
}
asio::awaitable<std::expected<void, WsError>> Writer::send_binary(std::string data) {
    return send(Message::binary(std::move(data)));
}
asio::awaitable<std::expected<void, WsError>> Writer::ping(std::string payload) {
    return send(Message::ping(std::move(payload)));
}
asio::awaitable<std::expected<void, WsError>> Writer::pong(std::string payload) {
    return send(Message::pong(std::move(payload)));
}
asio::awaitable<std::expected<void, WsError>> Writer::close(std::uint16_t code, std::string reason) {
    return send(Message::close(code, std::move(reason)));
}

}  // namespace platform::net::ws
