/*
 * Labels Binance's header builder with MEXC's name and the market's debug name, such as "Spot".
 */
#include "ri_vevizidav/mexc/headers_builder.h"

namespace ri_vevizidav::mexc {

HeadersBuilderMexc make_headers_builder(ApiType api_type, std::string api_key, std::uint64_t recv_window) {
    return HeadersBuilderMexc("HeadersBuilderMexc", api_type_name(api_type), std::move(api_key), recv_window);
}

}  // namespace ri_vevizidav::mexc
