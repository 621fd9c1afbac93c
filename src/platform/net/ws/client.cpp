/*
 * Opens WebSocket connections and passes reads and writes on to the connection's core. Opening
 * checks the address and headers first, then races resolution and handshake on a new strand
 * against one timer, and wraps the resulting core in a handle that Reader and Writer share. Reads
 * run on the caller's executor, while sends hop to the core's strand. Failures come back as
 * WsError values.
 */
#include "platform/net/ws/client.h"

#include <algorithm>
#include <cctype>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/run_on.h"
#include "platform/net/ws/detail/error_mapping.h"
#include "platform/net/ws/detail/open.h"
#include "platform/net/ws/url.h"

namespace platform::net::ws {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using detail::ConnectionCore;
using detail::ConnectionHandle;
using detail::Strand;

namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values. The literal's
// ending NUL is not part of the view, so a NUL byte is no token character.
bool is_token_char(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty name is refused but an empty value passes. Tab, space and bytes from 0x80 up are
// accepted in values; CR, LF and NUL are not, so a value cannot begin a header line of its own.
std::expected<void, WsError> check_headers(const Headers& headers) {
    for (const auto& [name, value] : headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return is_token_char(c); }))
            return std::unexpected(WsError(WsErrorKind::http_format, "invalid HTTP header name"));
        // The value is never shown: header values often are credentials.
        const bool clean =
            std::all_of(value.begin(), value.end(), [](unsigned char c) { return c >= 0x20 ? c != 0x7f : c == '\t'; });
        // The name can be quoted here because it has already passed the token check.
        if (!clean) return std::unexpected(WsError(WsErrorKind::http_format, "invalid value for HTTP header " + name));
    }
    return {};
}

// Resolution, then the plain or TLS path, all on the connection's strand.
asio::awaitable<detail::OpenResult> open_on_strand(Strand strand, WsUrl url, Headers headers, ConnectOptions options) {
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
    const bool secure = url.secure;
    auto opening = secure
                       ? detail::open_tls(strand, std::move(url), std::move(endpoints), std::move(headers), options)
                       : detail::open_plain(strand, std::move(url), std::move(endpoints), std::move(headers), options);
    co_return co_await std::move(opening);
}

// Takes the core by value, so the coroutine's frame owns a share of it until the send ends, even
// if the last handle is dropped meanwhile.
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
    Strand strand = platform::async::new_strand(executor);
    // The time starts counting here, before resolution, so a slow lookup leaves less for the
    // handshake.
    asio::steady_timer deadline(executor, options.connect_timeout);
    std::variant<detail::OpenResult, std::tuple<boost::system::error_code>> outcome;
    try {
        // The operator cancels whichever side loses. The timer reports through a tuple instead of
        // throwing, so its end, aborted or not, settles the race.
        outcome = co_await (
            platform::async::run_on(strand, open_on_strand(strand, std::move(*url), std::move(headers), options)) ||
            deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
    } catch (const std::exception&) {
        co_return std::unexpected(detail::cancelled_error());
    }
    // The timer ended first: without an error the limit has passed, and with operation_aborted the
    // caller cancelled the wait.
    if (outcome.index() == 1) {
        if (std::get<0>(std::get<1>(outcome)) == asio::error::operation_aborted)
            co_return std::unexpected(detail::cancelled_error());
        co_return std::unexpected(WsError(WsErrorKind::io, "Connection timed out"));
    }
    auto opened = std::move(std::get<0>(outcome));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Connection(std::make_shared<ConnectionHandle>(std::move(*opened)));
}

// The body runs only once awaited, so the Reader must live until then; after that the local copy
// keeps the core.
asio::awaitable<std::expected<Message, WsError>> Reader::next() {
    auto core = handle_->core;
    co_return co_await core->next();
}

asio::awaitable<bool> Reader::next_batch(std::vector<std::expected<Message, WsError>>& out, std::size_t max,
                                         std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto core = handle_->core;
    // A max of 0 is raised to 1, so that a batch can always carry what it waited for.
    co_return co_await core->next_batch(out, std::max<std::size_t>(max, 1), deadline);
}

asio::awaitable<std::expected<void, WsError>> Writer::send(Message message) {
    auto core = handle_->core;
    co_return co_await platform::async::run_on(core->strand(), send_on(core, std::move(message)));
}

// No coroutine itself: the text moves into send's own parameter during this call, so nothing
// refers to a local afterwards. The senders below work alike.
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
