#pragma once

// Builds the REST client of an account's market, selected by the variant of its credentials, and hands it out
// as a UnifiedRestClient. Only markets whose client exists are built; every other market fails with
// "<Market> has no REST client yet" (BitmartSpotMargin: "This exchange has no support yet"), nothing sent.
// Every OKX market refuses Testnet ("Testnet is not supported on OKX"), nothing sent. The market clients stay
// behind the exchange units of this folder (arm_signatures.h): this header names none of them.
//
//     auto client = co_await create_rest_client(credentials, cache);
//     auto info = co_await get_symbol_info(exchanges::BybitLinear, CurrencyPair("BTC", "USDT"), cache);

#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::client {

using zq_core::domain::GeneralError;

// Settings beside the credentials, one per exchange: every market of an exchange is built with its exchange's,
// set through any of its markets (`of(exchanges::BybitLinear)` is what BybitSpot is built with too). Unset: the
// system's defaults (tests point them at stand-ins). Which markets make one exchange is the factory's own table
// (rest_client_factory.cpp), so an exchange added changes nothing here.
class FactorySettings {
public:
    // The settings of `market`'s exchange, to set.
    zq_core::client::rest::MarketClientSettings& of(zq_core::domain::Exchange market);
    // What `market` is built with: its exchange's settings, or the defaults.
    zq_core::client::rest::MarketClientSettings built_with(zq_core::domain::Exchange market) const;

private:
    // Each exchange's settings under the market they were first set through.
    std::vector<std::pair<zq_core::domain::Exchange, zq_core::client::rest::MarketClientSettings>> exchanges_;
};

boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>> create_rest_client(
    zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
    FactorySettings settings = {});

// Whether the factory builds a REST client of the market (the README's table of markets is checked against it).
bool has_rest_client(zq_core::domain::Exchange exchange);

// The symbol's entry in a client's answer to `find_symbol_info` for that symbol: the entry under the symbol in
// `exchange`'s format (BTCUSDT for Bybit linear), else the answer's only entry, which the client keyed in its own way
// (KuCoin's contract XBTUSDCM for BTC/USDC); none otherwise. Backtests (get_symbol_info) and live traders alike find a
// symbol's rules through it.
const zq_core::domain::UnifiedSymbolInfo* entry_of_symbol(const SymbolInfoMap& answer,
                                                          const zq_core::domain::CurrencyPair& symbol,
                                                          zq_core::domain::Exchange exchange);

// The trading rules of one symbol of a market, through a client built without keys (public data only), closed
// before the call returns: what the local trader loads before a backtest. Fails as the factory and find_symbol_info do,
// or with "Unable to find symbol info for <the symbol in the market's format>" when the answer holds no entry of it.
boost::asio::awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, GeneralError>> get_symbol_info(
    zq_core::domain::Exchange exchange, zq_core::domain::CurrencyPair symbol, zq_core::domain::SharedCache cache,
    zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet, FactorySettings settings = {});

}  // namespace ri_vevizidav::client
