#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/net/ws/detail/basic_core.h"
#include "platform/net/ws/detail/error_mapping.h"
#include "platform/net/ws/detail/open.h"
#include "platform/net/tls/trusted_roots.h"

namespace platform::net::ws::detail {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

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
    // The record buffers stay for the connection's life: Asio has OpenSSL release them whenever they are empty,
    // which costs an allocation and a release of about 17 KB for every record received.
    SSL_clear_mode(ssl, SSL_MODE_RELEASE_BUFFERS);
    return {};
}

}  // namespace

asio::awaitable<OpenResult> open_tls(Strand strand, WsUrl url, std::vector<asio::ip::tcp::endpoint> endpoints,
                                     Headers headers, ConnectOptions options) {
    auto context = make_tls_context(options);
    if (!context) co_return std::unexpected(std::move(context.error()));
    // The SSL object holds its own reference to the context; the core keeps ours all the same.
    auto core = std::make_shared<BasicCore<TlsStream>>(options.held_while_open, *context, strand, strand, **context);
    auto& tls = core->socket().next_layer().next_layer();
    if (auto configured = configure_tls_stream(tls.native_handle(), url.host); !configured)
        co_return std::unexpected(std::move(configured.error()));
    {
        auto [ec, endpoint] = co_await beast::get_lowest_layer(core->socket())
                                  .async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
        if (ec) co_return std::unexpected(error_from_code(ec));
    }
    send_without_delay(beast::get_lowest_layer(core->socket()).socket());
    {
        auto [ec] = co_await tls.async_handshake(asio::ssl::stream_base::client, asio::as_tuple(asio::use_awaitable));
        if (ec && tls::roots_refused(SSL_get_verify_result(tls.native_handle()))) {
            // A certificate the roots did not vouch for: what they were is said.
            co_return std::unexpected(
                WsError(WsErrorKind::tls, ec.message() + tls::untrusted_certificate_note(options.ca_file)));
        }
        if (ec) co_return std::unexpected(error_from_code(ec));
    }
    auto upgraded = co_await upgrade(*core, url, headers, options);
    if (!upgraded) co_return std::unexpected(std::move(upgraded.error()));
    co_return OpenResult(std::move(core));
}

}  // namespace platform::net::ws::detail
