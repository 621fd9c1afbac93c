#pragma once

// The settings of a market client that sends to a local stand-in at `host` and trusts `ca`: a short request
// timeout and retry pause, so that a failure shows at once.

#include <chrono>
#include <string>

#include "support/test_ca.h"
#include "zq_core/client/rest/market_client_settings.h"

namespace support {

inline zq_core::client::rest::MarketClientSettings stand_in_settings(const TestCa& ca, std::string host) {
    zq_core::client::rest::MarketClientSettings s;
    s.rest.http.ca_file = ca.ca_file();
    s.rest.request_timeout = std::chrono::seconds(5);
    s.rest.retry_pause = std::chrono::milliseconds(1);
    s.rest_host = std::move(host);
    return s;
}

}  // namespace support
