#pragma once

// A local Paradigm future-spread REST stand-in on loopback HTTPS (certificate from a TestCa). Every request must
// carry the bearer key and a "Paradigm-API-Signature" that the stand-in computes itself: Base64 HMAC-SHA256, keyed
// with the Base64-decoded secret, of timestamp "\n" method "\n" target "\n" body as received; one that does not is
// answered 401 and counted. It serves the strategy list and the open orders in two pages each (a "cursor" names the
// second), placement, replacement, cancellation (one or all) and a strategy's order book from the written bodies of
// tests/fixtures/paradigm, and answers any path once with a scripted failure on demand.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

// How the strategy list is served.
enum class StrategyPaging : std::uint8_t {
    TwoPages,         // the first page names the second with "cursor-page-2"
    EmptyFirstPage,   // one empty page without `next`
    RepeatingCursor,  // every page names "again" as the next
};

// `fail_next(path, answer)`: the next request on `path` gets `answer` instead of the normal one;
// `refused_requests()`: the requests answered 401.
class ParadigmStandIn : public ScriptedRestStandIn<ScriptedResponse> {
public:
    // `api_secret`: the Base64 text the client is given.
    ParadigmStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~ParadigmStandIn();

    void set_strategy_paging(StrategyPaging paging);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Paradigm's signature: standard Base64 of HMAC-SHA256(Base64-decoded secret, timestamp "\n" method "\n" target "\n"
// body).
std::string paradigm_signature(std::string_view secret_base64, std::string_view timestamp, std::string_view method,
                               std::string_view target, std::string_view body);

}  // namespace support
