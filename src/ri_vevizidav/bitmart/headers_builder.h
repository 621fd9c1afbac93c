#pragma once

// The headers of every Bitmart REST request. The system speaks Binance's request form to Bitmart: the JSON content
// type and the API key in "X-MBX-APIKEY", the signature in the query (binance/signing.h: "timestamp" and, last,
// "signature"), so the builder is Binance's under Bitmart's name and shows no key material:
//     HeadersBuilderBitmart { api_type: Spot, api_key: "key", recv_window: 5000 }

#include <cstdint>
#include <string>

#include "ri_vevizidav/binance/headers_builder.h"
#include "ri_vevizidav/bitmart/endpoints.h"

namespace ri_vevizidav::bitmart {

using HeadersBuilderBitmart = binance::ApiKeyHeadersBuilder;

// Bitmart's builder of a market, found by the market's API type where a connection is opened.
HeadersBuilderBitmart make_headers_builder(ApiType api_type, std::string api_key, std::uint64_t recv_window);

}  // namespace ri_vevizidav::bitmart
