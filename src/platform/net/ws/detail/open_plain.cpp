/*
 * Opens an unencrypted connection in three steps, TCP connect, socket option and WebSocket
 * upgrade, and gives up at the first failed connect or upgrade with its mapped error.
 */
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/net/ws/detail/basic_core.h"
#include "platform/net/ws/detail/error_mapping.h"
#include "platform/net/ws/detail/open.h"

namespace platform::net::ws::detail {

boost::asio::awaitable<OpenResult> open_plain(Strand strand, WsUrl url,
                                              std::vector<boost::asio::ip::tcp::endpoint> endpoints, Headers headers,
                                              ConnectOptions options) {
    namespace asio = boost::asio;
    // The null argument stands where open_tls passes its TLS context. This frame's pointer keeps
    // the core alive across both awaits.
    auto core = std::make_shared<BasicCore<PlainStream>>(options.held_while_open, nullptr, strand, strand);
    auto [ec, endpoint] = co_await boost::beast::get_lowest_layer(core->socket())
                              .async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
    // An empty endpoint list fails here as well, as an io error.
    if (ec) co_return std::unexpected(error_from_code(ec));
    send_without_delay(boost::beast::get_lowest_layer(core->socket()).socket());
    auto upgraded = co_await upgrade(*core, url, headers, options);
    if (!upgraded) co_return std::unexpected(std::move(upgraded.error()));
    co_return OpenResult(std::move(core));
}

}  // namespace platform::net::ws::detail
