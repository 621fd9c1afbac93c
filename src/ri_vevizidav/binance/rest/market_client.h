#pragma once

// What every Binance market client holds: the shared market-client base (zq_core/client/rest/market_client_base.h)
// over Binance's connection (which keeps the prepared signing key) and the market's symbol records (Binance's
// records and their unified form, both by Binance's symbol), filled once when the client is built and never
// changed. Each market's client derives from it and adds its operations; the accessors, the request address and
// the debug form are the same for every market.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/rest/instruments.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"

namespace ri_vevizidav::binance {

template <class SymbolData>
class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, SymbolData> {
protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, SymbolData>;

    // What every market's `create` does: open the market (instruments.h), its exchange information converted by
    // `convert`, and build the client of it with its constructor from `OpenedMarket<Info>` (which befriends this
    // base).
    template <class Client, class Info, class Api, class Convert>
    static Task<Client> open_client(const BasicMarketRow<Api>& market, std::string api_key, std::string api_secret,
                                    zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                    std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                    ClientSettings settings, Convert convert) {
        auto opened = co_await open_market<Info>(market, std::move(api_key), std::move(api_secret), environment,
                                                 std::move(client_id), recv_window, std::move(cache),
                                                 std::move(settings), std::move(convert));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        Client client(std::move(*opened));
        co_return std::move(client);
    }

    // The client of an opened market whose exchange information lists its symbols in `records`: a member
    // (`&Info::symbols`) or a function of the information giving the list (one nested in an envelope).
    template <class Info, class Records>
    MarketClient(OpenedMarket<Info> opened, Records records)
        : Base(std::move(opened), &SymbolData::symbol, std::move(records)) {}

    using Base::connection_;
    using Base::symbol_info_;
    using Base::unified_symbol_info_;
};

// The extra field of the Binance clients' debug form: the prepared key shows only its kind.
struct SigningKeyField {
    void operator()(platform::text::DebugStruct& s) const {
        s.field_with("rkey", [](std::string& out) { out.append("HMAC_SHA256"); });
    }
};

// Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256, symbol_info: {..},
// unified_symbol_info: {..} }
template <class Client>
void write_client_debug(std::string& out, const Client& client) {
    zq_core::client::rest::write_market_client_debug(out, client, SigningKeyField{});
}

}  // namespace ri_vevizidav::binance
