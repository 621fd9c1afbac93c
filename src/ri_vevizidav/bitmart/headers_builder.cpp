/*
 * Makes the shared API-key headers builder for one market, labelled with the Bitmart builder's
 * name and the market's.
 */
#include "ri_vevizidav/bitmart/headers_builder.h"

namespace ri_vevizidav::bitmart {

HeadersBuilderBitmart make_headers_builder(ApiType api_type, std::string api_key, std::uint64_t recv_window) {
    return HeadersBuilderBitmart("HeadersBuilderBitmart", api_type_name(api_type), std::move(api_key), recv_window);
}

}  // namespace ri_vevizidav::bitmart
