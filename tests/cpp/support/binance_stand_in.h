#pragma once

// A local Binance REST stand-in on loopback HTTPS (certificate from a TestCa). It checks every signed request
// with its own HMAC-SHA256 (OpenSSL, not the clients' signer): the "X-MBX-APIKEY" header, an empty body, a
// "timestamp" parameter and, last, "signature" = hex HMAC of the query text before it; otherwise it answers 400
// {"code":-1022,...}. Requests without "signature" pass only on public routes. It answers each route
// ("GET /fapi/v1/exchangeInfo") with the body set for it (recorded exchange bodies), any route can be made to
// fail once, and every request is recorded. Later Binance markets add their routes the same way.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

// `fail_next(route, answer)`: the next request on the route (`method` + " " + path) gets `answer` instead, before
// any check; `refused_requests()`: the requests refused for their key or signature.
class BinanceStandIn : public ScriptedRestStandIn<ScriptedResponse> {
public:
    BinanceStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~BinanceStandIn();

    // The body of a route, `method` + " " + path ("POST /fapi/v1/order"); answered with status 200.
    void set_body(std::string route, std::string body);
    // The recorded USD-M bodies (tests/fixtures/binance/usdm) on every route of the USD-M client (the position mode
    // one-way, the recorded answer's shape), a batch
    // placement answered with one order and one refused entry, single-entry amend and cancel batches. False when
    // a fixture cannot be read.
    bool serve_recorded_usdm_bodies();
    // The USD-M bodies as the venues of the USD-M request form (MEXC's and Bitmart's futures) answer them: the open
    // orders gain a STOP_MARKET row (BTCUSDT, trigger 29000, reduce-only) and the positions a zero-amount row of
    // XRPUSDT, which no venue's contract list holds. False when a fixture cannot be read.
    bool serve_venue_usdm_bodies();
    // The recorded COIN-M bodies (tests/fixtures/binance/coinm) on every route of the COIN-M client (the position
    // mode one-way, the recorded answer's shape), its public
    // routes unsigned, a batch placement answered with one order and one refused entry, single-entry amend and
    // cancel batches. False when a fixture cannot be read.
    bool serve_recorded_coinm_bodies();
    // The recorded spot and margin bodies (tests/fixtures/binance/spot, margin) on every route of the spot client
    // ("/api/v3/") and the margin client ("/sapi/v1/margin/"), the shared wallet and depth routes; the open
    // orders of both markets gain a STOP_LOSS_LIMIT row. False when a fixture cannot be read.
    bool serve_recorded_spot_bodies();
    // The recorded options bodies (tests/fixtures/binance/options) on every route of the options client
    // ("/eapi/"), its exchange information unsigned; cancel-all of an option and of an underlying answer
    // {"code":0,"msg":"success"} (the latter with "data" 0, the count Binance's documentation shows beside them).
    // False when a fixture cannot be read.
    bool serve_recorded_option_bodies();
    // The body of a route made from each signed request on it (its parameters, with query_parameters), answered
    // with status 200; it replaces the route's set body. Called one request at a time.
    void set_answer(std::string route, std::function<std::string(const RecordedRequest&)> answer);
    // A route served without signature ("GET /fapi/v1/depth").
    void set_public(std::string route);
    // The listen-key routes of the derivatives markets ("POST /fapi/v1/listenKey", "/dapi/", "/eapi/"): the
    // API-key header, no query and no body, answered with a new key per call ("lk<n>-pQ7sT2vX"); a wrong
    // request is answered 401 and counted with the refused requests. fail_next works on them too.
    void serve_listen_keys();
    // The keys handed out so far, in order.
    std::vector<std::string> listen_keys() const;
    // The next request on the route gets this status and body instead (fail_next with a JSON answer).
    void fail_once(std::string route, unsigned status, std::string body);
    // The next request on the route is read, then its connection closed without an answer.
    void drop_once(std::string route);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Binance's signature: lower-case hex HMAC-SHA256 of `payload` under `secret`.
std::string binance_signature(std::string_view secret, std::string_view payload);

// The query parameters of a request target, decoded (%XX and nothing else), in their order.
std::vector<std::pair<std::string, std::string>> query_parameters(std::string_view target);

}  // namespace support
