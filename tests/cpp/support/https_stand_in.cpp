/*
 * One thread runs an io_context that accepts loopback connections and serves each in a coroutine
 * of its own. For each request `answer_for` records it under the State mutex, picks the queued
 * response or the responder's, and applies what is scripted for the path; `serve` then writes the
 * result with its delays, parts, stall or close. Test threads reach the same State through the
 * public methods, and `wait_until` watches it change. State has to be complete before the thread
 * starts, and the thread has to be joined before State is destroyed.
 */
#include "support/https_stand_in.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <variant>

namespace support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

struct HttpsStandIn::State {
    // Empty for a plain HTTP server; `accept_loop` and `origin` choose the scheme by it.
    std::optional<asio::ssl::context> tls;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<ScriptedResponse> queued;
    std::function<ScriptedResponse(const RecordedRequest&)> responder;
    std::vector<RecordedRequest> requests;
    // A request answered as the one before it on its path was, once that one has been answered since the fault was
    // queued (`answered`: the path's answers then).
    struct AnswerAgain {
        std::size_t answered = 0;
    };
    // The entries of one path form a single queue, whichever of the three methods added them, and
    // a request consumes at most the front one. An entry that is not yet due holds back those
    // behind it.
    std::map<std::string, std::deque<std::variant<AnswerFault, ScriptedResponse, AnswerAgain>>> faults;  // by path
    std::map<std::string, std::pair<std::size_t, ScriptedResponse>> last_answers;  // by path: how many, the last
    std::size_t accepted = 0;
    std::size_t dropped = 0;
    std::size_t handshake_failures = 0;
    std::size_t released_body_parts = 0;  // let go by the test, not yet sent

    template <class F>
    void update(F&& change) {
        {
            // The lock ends before the notification, so a woken waiter can take the mutex at once.
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }

    ScriptedResponse answer_for(RecordedRequest request) {
        // The lock is held while the responder runs, so a responder must not call methods of this
        // server that lock the same mutex.
        std::lock_guard lock(mutex);
        requests.push_back(request);
        ScriptedResponse response;
        // The normal answer is worked out even when a fault or a replacement is waiting for the
        // path. That is how the responder still acts on a request whose client sees something
        // else.
        if (!queued.empty()) {
            response = std::move(queued.front());
            queued.pop_front();
        } else if (responder) {
            response = responder(requests.back());
        }
        const auto& target = requests.back().target;
        const std::string path = target.substr(0, target.find('?'));
        auto& last = last_answers[path];
        if (auto fault = faults.find(path); fault != faults.end() && !fault->second.empty()) {
            auto& next = fault->second.front();
            if (auto* replacement = std::get_if<ScriptedResponse>(&next)) {
                response = std::move(*replacement);
                fault->second.pop_front();
            } else if (auto* again = std::get_if<AnswerAgain>(&next)) {
                // With two answers given when the entry was queued, `answered` is 2. The next
                // request finds a count of 2, is served as usual and raises it to 3; the one after
                // finds 3 > 2 and gets that last answer again.
                if (last.first > again->answered) {
                    response = last.second;
                    fault->second.pop_front();
                }
            } else {
                response = with_fault(std::move(response), std::get<AnswerFault>(next));
                fault->second.pop_front();
            }
        }
        ++last.first;
        // Stored after the fault was applied, so a repeated answer repeats what went out, faults
        // included. A shared body costs one more pointer here, not a copy of its bytes.
        last.second = response;
        changed.notify_all();
        return response;
    }

    // Declared last: destroyed first, taking the pending coroutines (and their sockets) with it.
    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
};

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Setting bit 0x20 folds ASCII letters to lower case: 'L' (0x4c) becomes 'l' (0x6c). The
        // '-' of a header name (0x2d) has the bit already and stays as it is.
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

std::string head_text(const ScriptedResponse& response) {
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       std::string(http::obsolete_reason(static_cast<http::status>(response.status))) + "\r\n";
    bool has_length = false;
    for (const auto& [name, value] : response.headers) {
        has_length = has_length || iequals(name, "content-length");
        text += name + ": " + value + "\r\n";
    }
    // The length is that of the whole body, even when `serve` will stall after part of it or send
    // it in parts; the client is thus left waiting for the rest.
    const std::size_t body_size = response.shared_body ? response.shared_body->size() : response.body.size();
    // A Content-Length among the scripted headers wins, which lets a response announce a length
    // other than that of the body it holds.
    if (response.add_content_length && !has_length) text += "Content-Length: " + std::to_string(body_size) + "\r\n";
    return text + "\r\n";
}

template <class Stream>
tcp::socket& socket_of(Stream& stream) {
    return beast::get_lowest_layer(stream).socket();
}

// Completes when the client sends more or goes away; during a delay or a stall that means it left.
template <class Stream>
asio::awaitable<void> client_activity(Stream& stream) {
    // The outcome is dropped: readable data, an orderly close and an error all just end the wait.
    // as_tuple turns an error into a value, so nothing is thrown here.
    co_await socket_of(stream).async_wait(tcp::socket::wait_read, asio::as_tuple(asio::use_awaitable));
}

// Waits until the test lets the next body part go and takes that permission; false when the client went away
// first.
template <class Stream>
asio::awaitable<bool> body_part_released(HttpsStandIn::State* state, Stream& stream) {
    for (;;) {
        {
            // The lock lives in its own block so that it is released before the co_await below;
            // holding it across the suspension would block the test threads.
            std::lock_guard lock(state->mutex);
            if (state->released_body_parts > 0) {
                // Permissions are counted for the whole server, not per connection: whichever held
                // part looks first takes one.
                --state->released_body_parts;
                co_return true;
            }
        }
        asio::steady_timer timer(stream.get_executor(), std::chrono::milliseconds(1));
        // The `||` ends with whichever wait finishes first and cancels the other. Index 0 is the 1
        // ms timer, after which the loop looks at the counter again; index 1 is the client.
        auto outcome = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) || client_activity(stream));
        if (outcome.index() == 1) co_return false;
    }
}

template <class Stream>
asio::awaitable<void> serve(HttpsStandIn::State* state, Stream& stream, std::size_t connection) {
    // Lives as long as the connection, because a read may take in bytes of the following request,
    // which the next turn of the loop must find.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser takes a single message, so each request gets a new one. The limits are set on
        // it before the read and let large test bodies through.
        http::request_parser<http::string_body> parser;
        parser.body_limit(256u * 1024 * 1024);
        parser.header_limit(1024u * 1024);
        auto [read_error, read_bytes] =
            co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
        // A client that closes between requests also ends up here, and the connection's coroutine
        // simply ends without counting it as dropped.
        if (read_error) co_return;

        RecordedRequest request;
        const auto& message = parser.get();
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
        request.body = message.body();
        request.connection = connection;
        // From here on the lock is free again: `answer_for` returned a copy, so a slow or stalled
        // answer does not hold up other connections or the test.
        ScriptedResponse response = state->answer_for(std::move(request));

        if (response.delay_before_head.count() > 0) {
            asio::steady_timer timer(stream.get_executor(), response.delay_before_head);
            // Racing the delay against the client notices a client that gives up early, and counts
            // it, instead of sleeping through the whole delay.
            auto outcome = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) || client_activity(stream));
            if (outcome.index() == 1) {
                state->update([&] { ++state->dropped; });
                co_return;
            }
        }
        if (response.close_without_answer) {
            beast::error_code ignored;
            // The TCP socket is closed beneath any TLS layer, so the client sees the connection
            // end with no HTTP bytes and no TLS closing message.
            socket_of(stream).shutdown(tcp::socket::shutdown_both, ignored);
            socket_of(stream).close(ignored);
            co_return;
        }
        std::string bytes = head_text(response);
        // A stall and a shared body both take precedence over sending in parts; with either one
        // `body_parts` has no effect.
        const bool in_parts = response.body_parts > 1 && !response.stall_after_head && !response.shared_body;
        // Integer division leaves the remainder to the last part: 10 bytes in 3 parts give a size
        // of 3, so the parts are 3, 3 and 4 bytes long.
        const std::size_t part_size = in_parts ? response.body.size() / response.body_parts : response.body.size();
        if (response.stall_after_head) {
            bytes += response.body.substr(0, response.body_bytes_before_stall);
        } else if (!response.shared_body) {
            bytes += response.body.substr(0, part_size);
        }
        // `bytes` and the response are locals of this coroutine, so they outlive the write that
        // refers to them.
        auto [write_error, written] =
            co_await asio::async_write(stream, asio::buffer(bytes), asio::as_tuple(asio::use_awaitable));
        if (write_error) co_return;
        for (std::size_t part = 1; in_parts && part < response.body_parts; ++part) {
            // The first part went out with the head, so a body of n parts needs n - 1 releases.
            if (!co_await body_part_released(state, stream)) {
                state->update([&] { ++state->dropped; });
                co_return;
            }
            const std::size_t from = part * part_size;
            const std::size_t length = part + 1 == response.body_parts ? response.body.size() - from : part_size;
            auto [part_error, part_written] = co_await asio::async_write(
                stream, asio::buffer(response.body.data() + from, length), asio::as_tuple(asio::use_awaitable));
            if (part_error) co_return;
        }
        // The shared body is written straight from its one copy, after the head. It is not
        // appended to `bytes`, which would duplicate it for every response.
        if (response.shared_body && !response.stall_after_head) {
            const std::string& shared = *response.shared_body;
            auto [body_error, body_written] =
                co_await asio::async_write(stream, asio::buffer(shared), asio::as_tuple(asio::use_awaitable));
            if (body_error) co_return;
        }
        // Looked at before the stall, so a response with both flags closes right after its bytes
        // instead of waiting for the client.
        if (response.close_after_answer) {
            beast::error_code ignored;
            socket_of(stream).shutdown(tcp::socket::shutdown_both, ignored);
            socket_of(stream).close(ignored);
            co_return;
        }
        if (response.stall_after_head) {
            // Nothing more is sent; the connection stays open until the client acts, which is then
            // counted as a drop.
            co_await client_activity(stream);
            state->update([&] { ++state->dropped; });
            co_return;
        }
    }
}

asio::awaitable<void> accept_loop(HttpsStandIn::State* state) {
    for (;;) {
        // Stopping the io_context leaves this wait unfinished. An error ends the loop and with it
        // the accepting of connections.
        auto [error, socket] = co_await state->acceptor->async_accept(asio::as_tuple(asio::use_awaitable));
        if (error) co_return;
        // Turns off Nagle's algorithm, so a small body part leaves at once and is not held back
        // for the acknowledgement of the one before.
        socket.set_option(tcp::no_delay(true));
        std::size_t connection = 0;
        // Numbered under the lock from 1 upwards; `serve` writes this number into each request it
        // records. A connection whose handshake fails has used up a number too.
        state->update([&] { connection = ++state->accepted; });
        asio::co_spawn(
            state->io,
            [state, socket = std::move(socket), connection]() mutable -> asio::awaitable<void> {
                if (!state->tls) {
                    beast::tcp_stream stream(std::move(socket));
                    // `serve` takes the stream by reference. Awaiting it here keeps the stream, a
                    // local of this coroutine, alive until the connection is done.
                    co_await serve(state, stream, connection);
                    co_return;
                }
                beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *state->tls);
                auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                                         asio::as_tuple(asio::use_awaitable));
                if (handshake_error) {
                    // Counted through `update` so that a test waiting for a rejected certificate
                    // is woken. No request is recorded for such a connection.
                    state->update([&] { ++state->handshake_failures; });
                    co_return;
                }
                co_await serve(state, stream, connection);
            },
            asio::detached);
    }
}

}  // namespace

ScriptedResponse with_fault(ScriptedResponse answer, AnswerFault fault) {
    const auto page = [](unsigned status, const std::string& title) {
        return ScriptedResponse{
            .status = status,
            .headers = {{"Content-Type", "text/html"}},
            .body = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>"};
    };
    // Drop, Late, Slow and Truncated change the given answer. The two page faults discard it and
    // return a new HTML response, so its status, headers and delay are lost.
    switch (fault) {
        case AnswerFault::Drop: answer.close_without_answer = true; break;
        case AnswerFault::Late: answer.delay_before_head = std::chrono::minutes(1); break;
        case AnswerFault::Slow: answer.delay_before_head = std::chrono::seconds(3); break;
        case AnswerFault::BadGateway: return page(502, "502 Bad Gateway");
        case AnswerFault::NotJson: return page(200, "Just a moment...");
        case AnswerFault::Truncated:
            // The full length has to be noted before the body is cut: of a 100-byte body the head
            // says 100, 50 bytes follow and the connection closes. `head_text` finds this header
            // and adds none of its own.
            answer.headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
            answer.body.resize(answer.body.size() / 2);
            answer.close_after_answer = true;
            break;
    }
    return answer;
}

HttpsStandIn::HttpsStandIn(const TestCa& ca) { start(ca.issue_server_certificate()); }

HttpsStandIn::HttpsStandIn(const ServerCertificate& certificate) { start(certificate); }

HttpsStandIn::HttpsStandIn(Plain) { start(std::nullopt); }

void HttpsStandIn::start(std::optional<ServerCertificate> certificate) {
    // Comes first because all that follows is built inside State, and the coroutines keep a raw
    // pointer to it.
    state_ = std::make_unique<State>();
    if (certificate) {
        auto& tls = state_->tls.emplace(asio::ssl::context::tls_server);
        // Rules out the SSL versions and TLS 1.0 and 1.1, which leaves TLS 1.2 and later.
        tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        tls.use_certificate_chain(asio::buffer(certificate->certificate_pem));
        tls.use_private_key(asio::buffer(certificate->private_key_pem), asio::ssl::context::pem);
    }
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide. The
    // chosen one is read back for `port` and `origin`.
    auto& acceptor = state_->acceptor.emplace(state_->io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port_ = acceptor.local_endpoint().port();
    // Spawned before the thread starts, because `run` returns at once when it has no work. The
    // pending accept then keeps it running.
    asio::co_spawn(state_->io, accept_loop(state_.get()), asio::detached);
    thread_ = std::thread([state = state_.get()] { state->io.run(); });
}

HttpsStandIn::~HttpsStandIn() {
    // `stop` makes `run` return without waiting for delayed or stalled answers. The join must come
    // before State is released, since the coroutines use it on that thread.
    state_->io.stop();
    if (thread_.joinable()) thread_.join();
    state_->acceptor.reset();
    state_.reset();
}

std::string HttpsStandIn::origin() const {
    // Needs no lock: `tls` and the port are set in `start` and do not change afterwards.
    return std::string(state_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void HttpsStandIn::enqueue(ScriptedResponse response) {
    std::lock_guard lock(state_->mutex);
    state_->queued.push_back(std::move(response));
}

void HttpsStandIn::set_responder(std::function<ScriptedResponse(const RecordedRequest&)> responder) {
    std::lock_guard lock(state_->mutex);
    state_->responder = std::move(responder);
}

void HttpsStandIn::fault_next(std::string path, AnswerFault fault) {
    std::lock_guard lock(state_->mutex);
    state_->faults[std::move(path)].push_back(fault);
}

void HttpsStandIn::answer_next(std::string path, ScriptedResponse replacement) {
    std::lock_guard lock(state_->mutex);
    state_->faults[std::move(path)].push_back(std::move(replacement));
}

void HttpsStandIn::answer_again_next(std::string path) {
    std::lock_guard lock(state_->mutex);
    // Taken when the test calls, not when the request comes. A path not answered yet counts 0, so
    // its first request is served as usual and its second repeats that answer.
    const auto answered = state_->last_answers.contains(path) ? state_->last_answers[path].first : 0;
    state_->faults[std::move(path)].push_back(State::AnswerAgain{answered});
}

void HttpsStandIn::release_body_part() {
    std::lock_guard lock(state_->mutex);
    // No notification is needed, as a held part looks at the counter every millisecond. Calls made
    // early add up and are used by later parts.
    ++state_->released_body_parts;
}

std::vector<RecordedRequest> HttpsStandIn::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

void HttpsStandIn::forget_requests() {
    std::lock_guard lock(state_->mutex);
    // The last answers and their counts stay, so scripted faults and repeats work on as before.
    // `clear` alone would keep the memory reserved.
    state_->requests.clear();
    state_->requests.shrink_to_fit();
}

std::size_t HttpsStandIn::connections_accepted() const {
    std::lock_guard lock(state_->mutex);
    return state_->accepted;
}

std::size_t HttpsStandIn::connections_dropped_by_client() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

std::size_t HttpsStandIn::handshake_failures() const {
    std::lock_guard lock(state_->mutex);
    return state_->handshake_failures;
}

bool HttpsStandIn::wait_until(const std::function<bool(const HttpsStandIn&)>& predicate,
                              std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The predicate takes the lock itself, so poll it between notifications.
    while (!predicate(*this)) {
        std::unique_lock lock(state_->mutex);
        // Waits at most 10 ms at a time. A change that lands between the predicate and this wait
        // is thus seen a little later rather than missed, and a predicate over state outside this
        // server is still looked at again.
        if (state_->changed.wait_until(
                lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            // One last look after the deadline, with the lock released because the predicate takes
            // it, so a change in the final interval still counts.
            return predicate(*this);
        }
    }
    return true;
}

}  // namespace support
