#pragma once

// A local Zoomex REST stand-in on loopback HTTPS (certificate from a TestCa), one host for both markets. It checks
// every private request with its own HMAC-SHA256 (OpenSSL, not the clients' signer): "api_key", a "timestamp" within
// a minute of its clock, "recv_window", and, last, "sign" = hex HMAC of the query text before it; on the "usdt" paths
// no "X-BAPI-*" header and a body's JSON content type, the form content type on the "inverse" paths, either on the
// wallet. A request that fails the check is answered with a Zoomex error envelope (ret_code 10004, "error sign!"). It
// answers each route with the body set for it (the bodies of tests/fixtures/zoomex by default), any route can be made
// to fail once, and every request is recorded.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

// `fail_next(route, answer)`: the next request on the route (`method` + " " + path) that passes the signature check
// gets `answer` instead; `refused_requests()`: the requests that failed the check.
class ZoomexStandIn : public ScriptedRestStandIn<ScriptedResponse> {
public:
    ZoomexStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~ZoomexStandIn();

    // The recorded bodies (tests/fixtures/zoomex) on every route of both markets. False when a fixture cannot be
    // read.
    bool serve_recorded_bodies();
    // The body of a route, `method` + " " + path ("POST /private/v1/order/create/usdt"); answered with status 200.
    void set_body(std::string route, std::string body);
    // `count` more open orders on a list route ("GET /private/v1/order/list/inverse"), copies of its body's first
    // with ids "listed-1", ...: the route then answers its orders in pages, by "page" (from 1) and "limit" (20
    // without one), its "current_page" and "last_page" set. 0: its body as it is again.
    void list_more_orders(std::string route, std::size_t count);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A JSON answer of `status` with `body`.
ScriptedResponse zoomex_answer(unsigned status, std::string body);

}  // namespace support
