#pragma once

// What a built Binance futures client holds, and never changes once built: the REST client, its host, the client
// id, the prepared signing key, the market's own symbol records by symbol and the unified symbol table. Each
// market's client derives from it and adds its operations; the accessors, the request address and the debug form
// (write_client_debug) are the same for every market.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/rest/client_setup.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "ri_vevizidav/binance/signing.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::binance {

template <class SymbolData>
class MarketClientState {
public:
    using SymbolTable = std::unordered_map<std::string, SymbolData>;

    const std::string& base_url() const { return base_url_; }
    const std::string& client_id() const { return client_id_; }
    const RestClient& rest_client() const { return rest_client_; }
    const SymbolTable& symbol_info() const { return symbol_info_; }
    const models::SymbolInfoMap& unified_symbol_info() const { return unified_symbol_info_; }

    // The request address on this client's host (see signing.h); Signed puts "timestamp" into `params`.
    std::expected<std::string, zq_core::domain::GeneralError> url(std::string_view path, QueryParams& params,
                                                                  Signing signing) const {
        return signed_url(base_url_, path, params, rkey_, signing);
    }

protected:
    MarketClientState(ClientSetup setup, SymbolTable symbol_info, models::SymbolInfoMap unified)
        : rest_client_(std::move(setup.rest_client)),
          base_url_(std::move(setup.base_url)),
          client_id_(std::move(setup.client_id)),
          rkey_(std::move(setup.rkey)),
          symbol_info_(std::move(symbol_info)),
          unified_symbol_info_(std::move(unified)) {}

    RestClient rest_client_;
    std::string base_url_;
    std::string client_id_;
    zq_core::utils::HmacSha256Key rkey_;
    SymbolTable symbol_info_;
    models::SymbolInfoMap unified_symbol_info_;
};

}  // namespace ri_vevizidav::binance
