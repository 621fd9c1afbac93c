/*
 * Maps each market to the function that builds its exchange's REST client, and runs the steps
 * around that call. One switch decides whether a market can be built, which function builds it and
 * which markets share settings, so those answers cannot drift apart. Creation looks up the arm,
 * picks the settings kept for that exchange, then awaits the arm with both. The symbol lookup goes
 * through the same creation path with a short-lived client. There is no mutable global state:
 * settings live in the FactorySettings the caller passes by value.
 */
#include "ri_vevizidav/client/rest_client_factory.h"

#include <string>

#include "ri_vevizidav/client/binance_arms.h"
#include "ri_vevizidav/client/bitmart_arms.h"
#include "ri_vevizidav/client/bybit_arms.h"
#include "ri_vevizidav/client/factory_arm.h"
#include "ri_vevizidav/client/gateio_arms.h"
#include "ri_vevizidav/client/gmex_arms.h"
#include "ri_vevizidav/client/kucoin_arms.h"
#include "ri_vevizidav/client/mexc_arms.h"
#include "ri_vevizidav/client/okx_arms.h"
#include "ri_vevizidav/client/paradigm_arms.h"
#include "ri_vevizidav/client/zoomex_arms.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace ri_vevizidav::client {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;

namespace {

// An exchange's REST arm; its markets share their settings.
struct RestBuild {
    // Also serves as the exchange's identity: same_exchange compares this pointer, so two entries
    // holding the same function would share one set of settings.
    RestArm create;
};

constexpr RestBuild bybit{&create_bybit_rest_client};
constexpr RestBuild binance{&create_binance_rest_client};
constexpr RestBuild okx{&create_okx_rest_client};
constexpr RestBuild mexc{&create_mexc_rest_client};
constexpr RestBuild bitmart{&create_bitmart_rest_client};
constexpr RestBuild gmex{&create_gmex_rest_client};
constexpr RestBuild paradigm{&create_paradigm_rest_client};
constexpr RestBuild gateio{&create_gateio_rest_client};
constexpr RestBuild kucoin{&create_kucoin_rest_client};
constexpr RestBuild zoomex{&create_zoomex_rest_client};

// A market missing from the cases still compiles and falls to the default, which yields an error
// instead of an arm.
Arm<RestBuild> rest_arm(Exchange exchange) {
    switch (exchange) {
        case exchanges::BybitLinear:
        case exchanges::BybitInverse:
        case exchanges::BybitOption:
        case exchanges::BybitSpot:
        case exchanges::BybitSpotMargin:
        case exchanges::BybitCopyTrade: return bybit;
        case exchanges::BinanceLinear:
        case exchanges::BinanceInverse:
        case exchanges::BinanceSpot:
        case exchanges::BinanceSpotMargin:
        case exchanges::BinanceOption: return binance;
        case exchanges::OkxLinear:
        case exchanges::OkxInverse:
        case exchanges::OkxOption:
        case exchanges::OkxSpot:
        case exchanges::OkxSpotMargin: return okx;
        case exchanges::MexcSpot:
        case exchanges::MexcLinear:
        case exchanges::MexcInverse: return mexc;
        case exchanges::BitmartSpot:
        case exchanges::BitmartLinear:
        case exchanges::BitmartInverse: return bitmart;
        case exchanges::GmexSpot: return gmex;
        case exchanges::ParadigmFutureSpreadDashboard: return paradigm;
        case exchanges::GateIoLinear:
        case exchanges::GateIoInverse:
        case exchanges::GateIoOption:
        case exchanges::GateIoSpot:
        case exchanges::GateIoSpotMargin: return gateio;
        case exchanges::KucoinSpot:
        case exchanges::KucoinSpotMargin:
        case exchanges::KucoinLinear:
        case exchanges::KucoinInverse: return kucoin;
        case exchanges::ZoomexLinear:
        case exchanges::ZoomexInverse: return zoomex;
        // Kept apart from the other Bitmart markets for its own message. Having no arm, it does
        // not pick up settings set through BitmartSpot either.
        case exchanges::BitmartSpotMargin: return std::unexpected("This exchange has no support yet");
        default: return not_yet(exchange, "REST client");
    }
}

// Whether two markets are built by one exchange's arm (a market without one is its own exchange).
bool same_exchange(Exchange a, Exchange b) {
    // Must come first: a market without an arm would otherwise not even match itself, and of()
    // would append a new entry for it on every call.
    if (a == b) return true;
    const auto arm_a = rest_arm(a);
    const auto arm_b = rest_arm(b);
    return arm_a && arm_b && arm_a->create == arm_b->create;
}

}  // namespace

// The reference points into a vector, so a later call that adds another exchange may invalidate
// it; finish setting one exchange before asking for the next.
zq_core::client::rest::MarketClientSettings& FactorySettings::of(Exchange market) {
    for (auto& [set_through, settings] : exchanges_) {
        if (same_exchange(set_through, market)) return settings;
    }
    return exchanges_.emplace_back(market, zq_core::client::rest::MarketClientSettings{}).second;
}

// Returns a copy and adds nothing. After of(BybitLinear), asking for BybitSpot finds that entry
// because both markets resolve to create_bybit_rest_client.
zq_core::client::rest::MarketClientSettings FactorySettings::built_with(Exchange market) const {
    for (const auto& [set_through, settings] : exchanges_) {
        if (same_exchange(set_through, market)) return settings;
    }
    return {};
}

boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>> create_rest_client(
    zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache, FactorySettings settings) {
    const auto arm = rest_arm(credentials.exchange());
    if (!arm) co_return std::unexpected(GeneralError(arm.error()));
    // Taken in its own statement because the call below moves the credentials away, and the order
    // in which arguments are initialised is not fixed.
    auto market_settings = settings.built_with(credentials.exchange());
    co_return co_await arm->create(std::move(credentials), std::move(cache), std::move(market_settings));
}

// Consults the table alone, so true does not promise that creation succeeds for every environment.
bool has_rest_client(Exchange exchange) { return rest_arm(exchange).has_value(); }

// The pointer refers into `answer` and lives only as long as that map.
const zq_core::domain::UnifiedSymbolInfo* entry_of_symbol(const SymbolInfoMap& answer,
                                                          const zq_core::domain::CurrencyPair& symbol,
                                                          Exchange exchange) {
    if (const auto found = answer.find(symbol.to_exchange_symbol(exchange)); found != answer.end()) {
        return &found->second;
    }
    // The single entry is taken without comparing its key, so `answer` must come from a lookup of
    // this very symbol. With no entries, or with two and no match, the result is null.
    return answer.size() == 1 ? &answer.begin()->second : nullptr;
}

boost::asio::awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, GeneralError>> get_symbol_info(
    Exchange exchange, zq_core::domain::CurrencyPair symbol, zq_core::domain::SharedCache cache,
    zq_core::domain::Environment environment, FactorySettings settings) {
    auto credentials = zq_core::domain::ExchangeCredentials::make(exchange, environment);
    auto client = co_await create_rest_client(std::move(credentials), std::move(cache), std::move(settings));
    if (!client) co_return std::unexpected(std::move(client.error()));
    // A copy, since `symbol` is needed again after the lookup to pick the entry and word the
    // error.
    std::optional<zq_core::domain::CurrencyPair> pair(symbol);
    std::optional<ExtraParams> no_params;
    auto found = co_await (*client)->find_symbol_info(std::move(pair), std::move(no_params));
    // The client was made for this lookup alone: its connection and thread are gone before the answer is.
    co_await (*client)->close();
    // Checked only after close(), so a failed lookup closes its client too.
    if (!found) co_return std::unexpected(found.error().source());
    const zq_core::domain::UnifiedSymbolInfo* entry = entry_of_symbol(*found, symbol, exchange);
    // Copies the record out, as `entry` points into the local `found`.
    if (entry != nullptr) co_return *entry;
    co_return std::unexpected(GeneralError("Unable to find symbol info for " + symbol.to_exchange_symbol(exchange)));
}

}  // namespace ri_vevizidav::client
