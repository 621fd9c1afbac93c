// The Gate.io arm (exchange_arms.h): the market clients behind the unified interface. The only unit of the factories
// that includes Gate.io's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/gateio/inverse/rest/client.h"
#include "ri_vevizidav/gateio/linear/rest/client.h"
#include "ri_vevizidav/gateio/spot/rest/client.h"
#include "ri_vevizidav/gateio/spotmargin/rest/client.h"
#include "ri_vevizidav/gateio/option/rest/client.h"

namespace ri_vevizidav::client {

namespace {

RestArm market_client(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    switch (exchange) {
        case Exchange::GateIoLinear: return &create_with_key<gateio::linear::rest::Client>;
        case Exchange::GateIoSpot: return &create_with_key<gateio::spot::rest::Client>;
        case Exchange::GateIoSpotMargin: return &create_with_key<gateio::spotmargin::rest::Client>;
        case Exchange::GateIoInverse: return &create_with_key<gateio::inverse::rest::Client>;
        case Exchange::GateIoOption: return &create_with_key<gateio::option::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_gateio_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = market_client(credentials.exchange());
    return create_market(create, "Gate.io", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
