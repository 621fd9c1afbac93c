#pragma once

// Builds the REST client of an account's market, selected by the variant of its credentials, and hands it out
// as a UnifiedRestClient. Only markets whose client exists are built; every other market fails with
// "<Market> has no REST client yet" (BitmartSpotMargin: "This exchange is has no support yet"), nothing sent.
// Every OKX market refuses Testnet ("Testnet is not supported on OKX"), nothing sent.
//
//     auto client = co_await create_rest_client(credentials, cache);
//     auto info = co_await get_symbol_info(Exchange::BybitLinear, CurrencyPair("BTC", "USDT"), cache);

#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/option/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/bybit/copy_trade/rest/client.h"
#include "ri_vevizidav/bybit/inverse/rest/client.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/option/rest/client.h"
#include "ri_vevizidav/bybit/spot/rest/client.h"
#include "ri_vevizidav/bybit/spotmargin/rest/client.h"
#include "ri_vevizidav/okx/inverse/rest/client.h"
#include "ri_vevizidav/okx/linear/rest/client.h"
#include "ri_vevizidav/okx/option/rest/client.h"
#include "ri_vevizidav/okx/spot/rest/client.h"
#include "ri_vevizidav/okx/spotmargin/rest/client.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::client {

using zq_core::domain::GeneralError;

// Settings beside the credentials; the defaults are the system's (tests point them at stand-ins).
struct FactorySettings {
    bybit::rest::ClientSettings bybit_linear;
    bybit::rest::ClientSettings bybit_inverse;
    bybit::rest::ClientSettings bybit_option;
    bybit::rest::ClientSettings bybit_spot;
    bybit::rest::ClientSettings bybit_spot_margin;
    bybit::rest::ClientSettings bybit_copy_trade;
    binance::linear::rest::ClientSettings binance_linear;
    okx::linear::rest::ClientSettings okx_linear;
    okx::spot::rest::ClientSettings okx_spot;
    okx::spot::rest::ClientSettings okx_spot_margin;
    binance::inverse::rest::ClientSettings binance_inverse;
    binance::spot::rest::ClientSettings binance_spot;
    binance::spot::rest::ClientSettings binance_spot_margin;
    okx::inverse::rest::ClientSettings okx_inverse;
    binance::option::rest::ClientSettings binance_option;
    okx::option::rest::ClientSettings okx_option;
};

boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>> create_rest_client(
    zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
    FactorySettings settings = {});

// The market clients behind the unified interface.
std::unique_ptr<UnifiedRestClient> make_unified(bybit::linear::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(bybit::inverse::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(bybit::option::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(bybit::spot::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(bybit::spotmargin::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(bybit::copy_trade::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(binance::linear::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(okx::linear::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(okx::inverse::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(okx::spot::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(okx::spotmargin::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(binance::inverse::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(binance::spot::rest::SpotClient client);
std::unique_ptr<UnifiedRestClient> make_unified(binance::spot::rest::MarginClient client);
std::unique_ptr<UnifiedRestClient> make_unified(binance::option::rest::Client client);
std::unique_ptr<UnifiedRestClient> make_unified(okx::option::rest::Client client);

// The trading rules of one symbol of a market, through a client built without keys (public data only):
// what the local trader loads before a backtest. Fails as the factory and find_symbol_info do.
boost::asio::awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, GeneralError>> get_symbol_info(
    zq_core::domain::Exchange exchange, zq_core::domain::CurrencyPair symbol, zq_core::domain::SharedCache cache,
    zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet, FactorySettings settings = {});

}  // namespace ri_vevizidav::client
