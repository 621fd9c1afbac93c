#pragma once

// What every OKX market client holds: its REST connection, host, id, environment and instrument list (OKX's
// records and their unified form, both by instrument id), filled once when the client is built and never changed.

#include <string>
#include <string_view>

#include "ri_vevizidav/okx/client_setup.h"

namespace ri_vevizidav::okx {

class MarketClient {
public:
    MarketClient(MarketClient&&) noexcept = default;
    MarketClient& operator=(MarketClient&&) noexcept = default;

    const std::string& base_url() const { return base_url_; }
    const std::string& client_id() const { return client_id_; }
    zq_core::domain::Environment env() const { return env_; }
    const RestClient& rest_client() const { return rest_client_; }
    const models::InstrumentTable& symbol_info() const { return symbol_info_; }
    const models::SymbolInfoMap& unified_symbol_info() const { return unified_symbol_info_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded), with the
    // process's endpoint overrides applied.
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr,
                            const QueryLists* lists = nullptr) const {
        return build_url(base_url_, path, params, lists);
    }

protected:
    MarketClient(OpenedMarket opened, zq_core::domain::Environment env, models::SymbolInfoMap unified)
        : rest_client_(std::move(opened.rest_client)),
          base_url_(std::move(opened.base_url)),
          client_id_(std::move(opened.client_id)),
          env_(env),
          symbol_info_(models::instrument_table(opened.instruments)),
          unified_symbol_info_(std::move(unified)) {}

    Route route(std::string_view target) const { return Route{rest_client_, base_url_, env_, target}; }

    RestClient rest_client_;
    std::string base_url_;
    std::string client_id_;
    zq_core::domain::Environment env_;
    models::InstrumentTable symbol_info_;
    models::SymbolInfoMap unified_symbol_info_;
};

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
void write_client_debug(std::string& out, const MarketClient& client);

}  // namespace ri_vevizidav::okx
