#include "ri_vevizidav/paradigm/ws/private/market.h"

namespace ri_vevizidav::paradigm::ws::private_ {

const PrivateMarket future_spread_private{zq_core::domain::Exchange::ParadigmFutureSpreadDashboard,
                                          ApiType::FutureSpreadDashboard,
                                          "ri_vevizidav::paradigm::future_spread_dashboard::ws::message_builder"};

}  // namespace ri_vevizidav::paradigm::ws::private_
