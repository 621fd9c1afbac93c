#pragma once

// What every Bybit market client holds: its connection, its id and its instrument list (Bybit's records and their
// unified form, both by Bybit's symbol), filled once when the client is built and never changed.

#include <string>
#include <string_view>
#include <unordered_map>

#include "ri_vevizidav/bybit/rest/instruments.h"

namespace ri_vevizidav::bybit::rest {

template <class List>
class MarketClient {
public:
    using SymbolData = typename decltype(List::list)::value_type;

    MarketClient(MarketClient&&) noexcept = default;
    MarketClient& operator=(MarketClient&&) noexcept = default;

    const std::string& base_url() const { return connection_.base_url(); }
    const std::string& client_id() const { return client_id_; }
    const RestClient& rest_client() const { return connection_.rest_client(); }
    const Connection& connection() const { return connection_; }
    const std::unordered_map<std::string, SymbolData>& symbol_info() const { return symbol_info_; }
    const models::SymbolInfoMap& unified_symbol_info() const { return unified_symbol_info_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded).
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr) const {
        return connection_.url(path, params);
    }

protected:
    explicit MarketClient(OpenedMarket<List> opened)
        : connection_(std::move(opened.connection)),
          client_id_(std::move(opened.client_id)),
          symbol_info_(instrument_table(opened.instruments.list)),
          unified_symbol_info_(std::move(opened.instruments.unified)) {}

    Connection connection_;
    std::string client_id_;
    std::unordered_map<std::string, SymbolData> symbol_info_;
    models::SymbolInfoMap unified_symbol_info_;
};

}  // namespace ri_vevizidav::bybit::rest
