#pragma once

// A local Newex REST stand-in on loopback HTTPS (certificate from a TestCa), on the kit's ScriptedRestStandIn. The
// exchange's own (the model's API: rewrite): its check of every request's signature, by its own recipe over the digests
// of text_codes.h (never our signer): NEWEX-API-KEY the account's key, NEWEX-TIMESTAMP within 30 s of now,
// NEWEX-SIGNATURE the hex HMAC-SHA256 of timestamp + method + target + body; one that fails is answered
// {"code":10003,...} with 401 and counted. It serves the instruments and the open orders from the written bodies of
// tests/fixtures/newex, answers a placement with the next order id and a cancellation with the id it names or the one
// its client order id was placed under (the kit's PlacedOrderIds), and any path, or route ("POST /v1/order", where a
// path takes several methods), once with a scripted failure.

#include <memory>
#include <string>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

class NewexStandIn : public ScriptedRestStandIn<ScriptedResponse> {
public:
    NewexStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~NewexStandIn();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
