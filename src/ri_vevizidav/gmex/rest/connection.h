#pragma once

// The Gmex market's REST connection: the shared market connection (zq_core/client/rest/market_connection.h) with
// Gmex's key header and error hook, and the market's row. Requests are addressed from the host, a path and the
// query (percent-encoded); bodies go out as their records write them, keys in declared order.
//
//     auto opened = open_connection(spot_market, key, environment, client_id, cache, settings);
//     auto reply = co_await opened->connection.post("/api/open/exchange/storeEntrust", body, "place_order", text);

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/write.h"
#include "ri_vevizidav/gmex/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::gmex::RestClient>;

namespace ri_vevizidav::gmex {

using zq_core::client::rest::read_body;
using zq_core::client::rest::RestResponse;

class Connection : public zq_core::client::rest::MarketConnection<RestClient> {
public:
    Connection(const Market& market, zq_core::client::rest::MarketConnection<RestClient> connection)
        : MarketConnection(std::move(connection)), market_(&market) {}

    const Market& market() const { return *market_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded).
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr) const;

    // One GET of `path` with `params` (none: no query); the raw answer is logged.
    Task<RestResponse> get(std::string_view path, const QueryParams* params, std::string_view name,
                           std::string description) const;

    // One POST of `body` (a described record, written in its declared key order) to `path`; the raw answer is
    // logged.
    template <class Body>
    Task<RestResponse> post(std::string_view path, Body body, std::string_view name, std::string description) const {
        auto uri = url(path);
        if (!uri) co_return std::unexpected(std::move(uri.error()));
        std::string address = std::move(*uri);
        std::optional<Body> payload(std::move(body));
        std::optional<zq_core::client::rest::HeaderParams> no_extra;
        auto reply = co_await rest_client().post(std::move(address), std::move(payload), std::move(no_extra), name,
                                                 std::move(description));
        co_return zq_core::client::rest::answer_of(std::move(reply), raw_log(), name);
    }

private:
    const Market* market_;
};

// The market's connection, its client id and its market list's cache key (zq_core/client/rest/market_opening.h):
// the key header, the client id `client_id` or "gmex-spot", the host the settings' or the environment's (Demo is
// refused).
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const Market& market, std::string api_key,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings);

}  // namespace ri_vevizidav::gmex
