/*
 * Defines the shared description of the private stream; message builders keep a pointer to the
 * value they are given, so it must outlive them.
 */
#include "ri_vevizidav/paradigm/ws/private/market.h"

#include "zq_core/domain/exchanges/paradigm.h"

namespace ri_vevizidav::paradigm::ws::private_ {

const PrivateMarket future_spread_private{zq_core::domain::exchanges::ParadigmFutureSpreadDashboard,
                                          ApiType::FutureSpreadDashboard,
                                          "ri_vevizidav::paradigm::future_spread_dashboard::ws::message_builder"};

}  // namespace ri_vevizidav::paradigm::ws::private_
