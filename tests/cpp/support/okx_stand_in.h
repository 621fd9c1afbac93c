#pragma once

// A local OKX v5 REST stand-in on loopback HTTPS (certificate from a TestCa). It checks every signed request with
// its own implementation of OKX's documented recipe (Base64 HMAC-SHA256 of timestamp + method + request target +
// body), the key, the passphrase, the timestamp (RFC 3339 with milliseconds, within 30 s of now) and the
// simulated-trading flag, answering OKX's authentication errors on a mismatch. Requests without a key (public
// data) are served unsigned on "/api/v5/public/". It serves the SWAP instruments (linear and inverse) and the SPOT
// instruments (all of a type, or the one "instId" names), the OPTION instruments of the BTC-USD and ETH-USD families
// (one list per "instFamily"), mark price and funding rate (for the instrument asked for), pending orders (of the
// asked "instType", "instId" or "instFamily", paged as OKX pages them: newest first, by "after" / "before" and "limit",
// at most 100), balance and the account configuration from recorded bodies (tests/fixtures/okx), and keeps the orders
// placed, amended and cancelled (single and batches) so that the answers follow them; an order of a type OKX does not
// document, or without its price, is refused per entry (sCode 51000). Any path can be made to answer a failure once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

// One answer to give instead of the normal one.
struct OkxFailure {
    unsigned status = 200;
    std::int64_t code = 0;  // with status 200: the envelope's code
    std::string msg;
    std::string data_json = "[]";         // the envelope's "data"
    std::optional<std::string> raw_body;  // sent as it is, replacing the envelope
    bool stall = false;                   // no answer until the client leaves (or 60 s)
    std::string when_target_has;          // given: only for a request whose target contains this text
};

// `fail_next(path, failure)`: the next request on `path` (whose target holds `when_target_has`) gets the failure;
// `refused_requests()`: the requests refused by the authentication checks.
class OkxStandIn : public ScriptedRestStandIn<OkxFailure> {
public:
    // `simulated`: the "x-simulated-trading" value every signed request must carry ("0" live, "1" demo).
    OkxStandIn(const TestCa& ca, std::string api_key, std::string api_secret, std::string passphrase,
               std::string simulated = "0");
    ~OkxStandIn();

    // Orders for this instrument are refused per entry (sCode 51008), in single and batch answers.
    void refuse_instrument(std::string inst_id);
    // Lists one more instrument from now on (an instrument listed after a client was built), made from a recorded one
    // of its kind: a USDT- or USDC-margined swap from BTC-USDT-SWAP, a coin-margined one (…-USD-SWAP) from
    // BTC-USD-SWAP, its coins those of its name; an option (its family the name's first two parts, BTC-USD of
    // BTC-USD-240628-60000-C) from the first recorded BTC-USD option, listed under its family.
    void list_instrument(std::string inst_id);
    // The instrument is listed with this "tickSz" instead of its recorded one ("" again: the recorded one).
    void set_tick_size(std::string inst_id, std::string tick);

    // The account configuration's "posMode": "net_mode" (one-way) until set, or "long_short_mode" (the recorded one).
    void set_position_mode(std::string pos_mode);
    // `count` open limit buys of 1 contract at 26000 on the instrument, as if placed one after the other.
    void add_open_orders(const std::string& inst_id, std::size_t count);
    std::size_t open_order_count() const;
    // Forgets every order kept: a test that counts the book starts from an empty one, whichever ran before it on a
    // stand-in its program shares.
    void clear_orders();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// OKX's signature: standard Base64 of HMAC-SHA256(secret, timestamp + method + request target + body).
std::string okx_signature(std::string_view secret, std::string_view timestamp, std::string_view method,
                          std::string_view target, std::string_view body);

}  // namespace support
