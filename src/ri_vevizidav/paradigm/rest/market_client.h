#pragma once

// What the Paradigm market client holds: the shared market-client base (zq_core/client/rest/market_client_base.h)
// over Paradigm's connection and the strategies (by name, a later one replacing an earlier one, and their unified
// form), and the strategy list as the venue sent it, where a name is looked up from the front. Filled once when the
// client is built and never changed.

#include <utility>

#include "ri_vevizidav/paradigm/models/strategies.h"
#include "ri_vevizidav/paradigm/rest/instruments.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"

namespace ri_vevizidav::paradigm {

class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, models::StrategiesResult> {
public:
    const models::Strategies& strategies() const { return strategies_; }

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, models::StrategiesResult>;

    explicit MarketClient(OpenedMarket opened)
        : Base(std::move(opened.connection), std::move(opened.client_id),
               zq_core::client::rest::keyed_records(opened.instruments.information.results,
                                                    &models::StrategiesResult::name),
               std::move(opened.instruments.unified)),
          strategies_(std::move(opened.instruments.information)) {}

    models::Strategies strategies_;
};

}  // namespace ri_vevizidav::paradigm
