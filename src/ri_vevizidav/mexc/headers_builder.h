#pragma once

// The headers of every MEXC REST request. MEXC takes Binance's request form: the JSON content type and the API key
// in "X-MBX-APIKEY", the signature in the query (binance/signing.h), so the builder is Binance's under MEXC's name:
//     HeadersBuilderMexc { api_type: Spot, api_key: "key", recv_window: 5000 }

#include <cstdint>
#include <string>

#include "ri_vevizidav/binance/headers_builder.h"
#include "ri_vevizidav/mexc/endpoints.h"

namespace ri_vevizidav::mexc {

using HeadersBuilderMexc = binance::ApiKeyHeadersBuilder;

// MEXC's builder of a market, found by the market's API type where a connection is opened.
HeadersBuilderMexc make_headers_builder(ApiType api_type, std::string api_key, std::uint64_t recv_window);

}  // namespace ri_vevizidav::mexc
