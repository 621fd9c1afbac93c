#pragma once

// What every Gate.io market client holds and offers the same way: the shared market-client base
// (zq_core/client/rest/market_client_base.h) over Gate.io's connection (REST client, host, cross-margin host) and
// the market's contracts (Gate.io's records by contract name, and their unified form by "BASE_QUOTE"), with the
// market's row, filled once when the client is built (instruments.h: open_market) and never changed; the lookup of
// the unified symbol information, and the refusal of what a market does not offer.

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/rest/instruments.h"
#include "ri_vevizidav/gateio/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/domain/currency_pair.h"

namespace ri_vevizidav::gateio {

class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult> {
public:
    using ExtraParams = zq_core::domain::ExtraParams;
    using SymbolInfoMap = zq_core::client::rest::UnifiedSymbolTable;

    const FuturesMarket& market() const { return *market_; }

    // Every entry without a pair; the pair's entry ("BASE_QUOTE") alone with one, or "Unable to find symbol info
    // for <symbol>". The extra parameters are not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>;

    MarketClient(const FuturesMarket& market, OpenedMarket opened);

    MarketView view() const { return MarketView{connection_, *market_, symbol_info_, unified_symbol_info_, *this}; }
    // "<Exchange debug name><what>": the refusal of an operation the market does not offer.
    GeneralError not_offered(std::string_view what) const {
        return GeneralError(platform::text::debug(market_->exchange) + std::string(what));
    }

private:
    const FuturesMarket* market_;
};

}  // namespace ri_vevizidav::gateio
