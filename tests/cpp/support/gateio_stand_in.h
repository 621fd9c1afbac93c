#pragma once

// A local Gate.io v4 REST stand-in on loopback HTTPS (certificate from a TestCa), for the futures host and the
// cross-margin (spot) host alike. It checks every signed request with its own implementation of Gate.io's documented
// recipe (hex HMAC-SHA512 of method, path, query, hex SHA-512 of the body and the time, joined by "\n"), the key
// and the time (decimal seconds within 60 s of now), answering {"label":"INVALID_SIGNATURE",…} with 401 on a
// mismatch, and refuses a DELETE that carries a body. Requests without a key are served unsigned on the contract
// paths (public data). It serves the USDT contracts (the recorded BTC_USDT contract and an ETH_USDT one made from it),
// one contract, positions and the cross-margin account from recorded bodies (tests/fixtures/gateio), keeps the orders
// placed (single, triggered, in batches), amended and cancelled so that the answers follow them, and refuses the
// orders of a contract named by `refuse_contract` ("INSUFFICIENT_AVAILABLE"). An order body (futures, trigger, batch,
// amendment, option or spot) with a member in another JSON type than Gate.io's documented example of the body shows
// ("size" 100.0 or a numeric "price") is refused with 400 "INVALID_PARAM_VALUE". Any path can be made to answer a
// failure once.
//
// On the main API host it serves the spot routes: the currency pairs (the recorded ETH_USDT pair and a BTC_USDT one
// made from it: minimum base 0.0001, minimum quote 3, 4 amount and 2 price decimals; served unsigned without a
// key), orders placed (singly and in batches), amended (PATCH, the price from the body), cancelled (singly, all of
// a pair and side, each entry of a cancel-all with "succeeded" true, in batches) and listed, in the shape of the
// recorded answers, and the order book; orders for a
// pair named by `refuse_contract` are refused with "BALANCE_NOT_ENOUGH" (a batch entry with "succeeded" false).
//
// Every path is served as Gate.io documents it, without a trailing slash (the pair and contract lists among them). The
// BTC-settled market's routes are served under "/api/v4/futures/btc" (its contract list; one contract; orders; its own
// account), and the options routes (contracts per underlying, a request without one refused 400
// "MISSING_REQUIRED_PARAM" as Gate.io refuses it: the recorded BTC_USDT call with a BTC_USDT put and an ETH_USDT call
// made from it; orders kept as the futures' are;
// positions; the open options orders paged as the futures' are).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

// One answer to give instead of the normal one.
struct GateIoFailure {
    unsigned status = 400;
    std::string body;    // sent as it is
    bool stall = false;  // no answer until the client leaves (or 60 s)
};

// `fail_next(path, failure)`: the next request on `path` (the target before "?") gets the failure;
// `refused_requests()`: the requests refused for their key, time or signature.
class GateIoStandIn : public ScriptedRestStandIn<GateIoFailure> {
public:
    GateIoStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~GateIoStandIn();

    // Orders for this contract (or spot pair) are refused with "INSUFFICIENT_AVAILABLE" ("BALANCE_NOT_ENOUGH" on
    // spot), single and batch entries alike.
    void refuse_contract(std::string contract);
    // Lists one more contract from now on, made from the recorded one of its kind: an option when the name holds a
    // "-" (BTC_USDT-20211216-7000-C, its underlying the part before it), else a USDT-settled contract (SOL_USDT).
    // `delist_contract` takes it off the lists again.
    void list_contract(std::string name);
    void delist_contract(const std::string& name);
    // Lists the contract (of either settlement) with this price step ("order_price_round") from now on.
    void set_price_round(const std::string& contract, std::string round);

    // The futures accounts' position mode ("in_dual_mode": true in hedge mode; false, the recorded one, by default).
    void set_dual_mode(bool dual);

    // Connections the client closed while an answer was delayed or stalled.
    std::size_t connections_dropped_by_client() const;
    std::size_t open_order_count() const;
    // `count` open limit buys on the contract (1 contract at 26000; an option's, named with a "-", 1 at 100), or with
    // `spot` on the spot pair (0.001 at 26000), as if placed one after the other.
    void add_open_orders(const std::string& name, std::size_t count, bool spot = false);
    // The futures positions: the recorded one and `count` of the contract `name` after it (of sizes 1, 2, ...), in
    // place of those added before (0: the recorded one alone). A list of more is answered in pages, as Gate.io pages
    // it ("limit", at most 100 a page, and "offset").
    void add_positions(const std::string& name, std::size_t count);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Gate.io's signature: lower-case hex HMAC-SHA512(secret, method \n path \n query \n hex SHA-512(body) \n time).
std::string gateio_signature(std::string_view secret, std::string_view method, std::string_view path,
                             std::string_view query, std::string_view body, std::string_view timestamp);

}  // namespace support
