#pragma once

// A local KuCoin REST stand-in on loopback HTTPS (certificate from a TestCa). It checks every signed request with its
// own implementation of KuCoin's documented recipe (API key version 2: Base64 HMAC-SHA256 of timestamp + method +
// request target + body; the passphrase as Base64 HMAC-SHA256 of itself under the secret), the key, the key version
// and the timestamp (milliseconds, within 30 s of now), answering {"code":"400005",...} with 401 on a mismatch; a
// DELETE with a body is refused. The symbol and contract lists are served unsigned to a request without a key
// (public data). It serves the symbols (the recorded BTC-USDT and an ETH-USDT beside it), orders (placed on
// "/api/v1/orders" or "/api/v1/margin/order", cancelled by either id or all of a pair and trade type, "TRADE"
// unless "tradeType" says otherwise, listed in pages of `page_size`), batches (an entry whose "clientOid" was
// refused answers "fail"), the accounts and the order book from recorded bodies (tests/fixtures/kucoin), and the
// stream tokens of a KucoinPrivateStandIn. Any path can be made to answer a failure once.
//
// A second server stands in for the futures host, with the same checks: the active contracts (the recorded
// XBTUSDTM, and made of it ETHUSDTM, the USDC-margined XBTUSDCM, a dated XBTMZ26 of the same pair and the
// coin-margined XBTUSDM and ETHUSDM, with "", null and "INF" in number-or-text fields; more listed by the test), one
// contract, orders (placed, cancelled by exchange id, by client id with the contract in "symbol", or all of a
// contract, listed in pages) in the recorded records' shapes (an order body with a member in another JSON type than
// KuCoin's documented example shows, a numeric "price" or a text "leverage" or "reduceOnly", refused with 400
// "400100"), and apart from them, as KuCoin keeps them, the
// untriggered stop orders (an order placed with "stop": listed by GET "/api/v1/stopOrders" and cancelled by DELETE
// "/api/v1/stopOrders", in the shapes KuCoin documents), the account overview and the level-2 book. A failure
// scripted on a path answers the next request on that path, on either host.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

// One answer to give instead of the normal one.
struct KucoinFailure {
    unsigned status = 200;
    std::string body;       // sent as it is
    bool stall = false;     // no answer until the client leaves (or 60 s)
    std::size_t after = 0;  // requests on the path answered as usual first
};

// An order the stand-in keeps.
struct KucoinOrder {
    std::string id;
    std::string client_oid;
    std::string symbol;
    std::string side;
    std::string type;
    std::string price;
    std::string size;
    std::string trade_type;    // "TRADE", "MARGIN_TRADE"
    bool reduce_only = false;  // futures
    std::string stop;          // futures: "up" or "down" for an untriggered stop order, else empty
    std::string stop_price;    // futures stop orders
};

// `fail_next(path, failure)`: the next request on `path` (the target before "?"), on either host, gets the failure;
// `refused_requests()`: the requests refused by the authentication checks, on either host.
class KucoinStandIn : public ScriptedRestStandIn<KucoinFailure> {
public:
    KucoinStandIn(const TestCa& ca, std::string api_key, std::string api_secret, std::string passphrase);
    ~KucoinStandIn();

    // Batch entries with this "clientOid" are refused ("fail", "Balance insufficient!").
    void refuse_client_oid(std::string client_oid);
    // Open orders per page (50 by default).
    void set_page_size(std::size_t size);
    // Places an order as if a client had (for listing tests).
    void add_order(KucoinOrder order);
    // Answers the stream-token request (POST "/api/v1/bullet-private", signed) on both hosts with the body `answer`
    // gives.
    void serve_tokens(std::function<std::string()> answer);

    std::vector<KucoinOrder> orders() const;

    // The futures host: its origin and host, its requests, its orders.
    std::string futures_origin() const;
    std::string futures_host() const;
    std::vector<RecordedRequest> futures_requests(std::string_view path = {}) const;
    // The next request on the futures host's `path` is answered with `answer` (answer_next of the futures host).
    void answer_futures_next(std::string path, ScriptedResponse answer);
    // The next request on the futures host's `path` after the next one is answered as the one before it was.
    void answer_futures_again_next(std::string path);
    std::vector<KucoinOrder> futures_orders() const;
    void add_futures_order(KucoinOrder order);
    // Lists one more contract made of the recorded XBTUSDTM: `base`/`quote`, coin-margined (settled in `base`) or not,
    // dated (its "expireDate" `expiry`, in milliseconds) or perpetual.
    void list_contract(std::string symbol, std::string base, std::string quote, bool coin_margined,
                       std::optional<std::int64_t> expiry = std::nullopt);

    struct State;

private:
    std::unique_ptr<HttpsStandIn> futures_server_;
    std::shared_ptr<State> state_;
};

// KuCoin's signature: standard Base64 of HMAC-SHA256(secret, message).
std::string kucoin_signature(std::string_view secret, std::string_view message);

}  // namespace support
