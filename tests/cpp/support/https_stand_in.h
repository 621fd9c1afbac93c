#pragma once

// A loopback HTTP/1.1 server for tests: HTTPS with a certificate from a TestCa (or plain HTTP), scripted
// responses, and a record of every request as it arrived. It runs on a thread of its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_ca.h"

namespace support {

struct ScriptedResponse {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // sent as given, in order
    std::string body;
    // A large body shared between responses (benchmarks): sent instead of `body` when set, without copying.
    std::shared_ptr<const std::string> shared_body;
    bool add_content_length = true;  // unless the headers already hold one
    std::chrono::milliseconds delay_before_head{0};
    // Sends the head (announcing the whole body) and `body_bytes_before_stall` bytes of it, then waits
    // until the client goes away.
    bool stall_after_head = false;
    std::size_t body_bytes_before_stall = 0;
    bool close_without_answer = false;
    bool close_after_answer = false;
    // Sends `body` in this many parts of about equal size: the first with the head, each later one only once
    // `release_body_part` has been called for it, so that a test can see a client take part of a body before
    // the rest exists.
    std::size_t body_parts = 1;
};

// How an answer goes wrong on its way back, after the server has acted on the request.
enum class AnswerFault : std::uint8_t {
    Drop,        // the connection is closed without an answer
    Late,        // no answer until the client gives up (or a minute)
    Slow,        // the answer three seconds late, within the client's limit
    BadGateway,  // a proxy's 502 page instead of the answer
    Truncated,   // the head announces the whole body; half of it comes, then the connection is closed
    NotJson,     // a proxy's page with status 200 instead of the answer
};

// The answer as it leaves under `fault`.
ScriptedResponse with_fault(ScriptedResponse answer, AnswerFault fault);

struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names as received, in order
    std::string body;
    std::size_t connection = 0;  // 1 for the first connection accepted, and so on
};

class HttpsStandIn {
public:
    // HTTPS with a certificate that `ca` issues for localhost, 127.0.0.1 and ::1.
    explicit HttpsStandIn(const TestCa& ca);
    // HTTPS with the given certificate.
    explicit HttpsStandIn(const ServerCertificate& certificate);
    // Plain HTTP.
    struct Plain {};
    explicit HttpsStandIn(Plain);
    ~HttpsStandIn();
    HttpsStandIn(const HttpsStandIn&) = delete;
    HttpsStandIn& operator=(const HttpsStandIn&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>" (or http:// for a plain server).
    std::string origin() const;

    // Responses are taken in order; with none queued, the responder answers (by default 200, empty body).
    void enqueue(ScriptedResponse response);
    void set_responder(std::function<ScriptedResponse(const RecordedRequest&)> responder);
    // The next request on `path` (its target before any "?") is answered as usual, but the answer goes wrong
    // on its way back.
    void fault_next(std::string path, AnswerFault fault);
    // The next request on `path` is served as usual, and `replacement` is its answer (a venue's refusal that the
    // server did not act on, as a client sees it).
    void answer_next(std::string path, ScriptedResponse replacement);
    // The next request on `path` after the next one is served as usual, and its answer is the one the request before
    // it was given (a server that hands a list's page out twice: page 1 again for page 2).
    void answer_again_next(std::string path);
    // Lets one more held body part go (see ScriptedResponse::body_parts); callable from any thread, also before
    // the part is due.
    void release_body_part();

    std::vector<RecordedRequest> requests() const;
    // Drops the record of the requests so far (a long benchmark, whose memory it would otherwise fill).
    void forget_requests();
    std::size_t connections_accepted() const;
    // Connections the client closed while the server was delaying or stalling its answer.
    std::size_t connections_dropped_by_client() const;
    std::size_t handshake_failures() const;

    // Waits until the predicate over this server holds; false on timeout.
    bool wait_until(const std::function<bool(const HttpsStandIn&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    struct State;  // shared with the server's coroutines

private:
    void start(std::optional<ServerCertificate> certificate);

    std::unique_ptr<State> state_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace support
