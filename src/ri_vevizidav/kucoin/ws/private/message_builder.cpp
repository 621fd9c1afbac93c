#include "ri_vevizidav/kucoin/stream_token.h"

namespace ri_vevizidav::kucoin {

MessageBuilderKucoin::MessageBuilderKucoin(std::string api_key, std::string api_secret, std::string api_passphrase,
                                           KucoinMarket market, zq_core::domain::Environment environment,
                                           EndpointKind kind, zq_core::client::rest::ExchangeClientSettings settings)
    : environment_(environment), market_(market), kind_(kind) {
    ExchangeErrorHandler handler(false, default_ws_client_id(KucoinMarket::Spot, kind),
                                 zq_core::domain::Exchange::KucoinSpot);
    HeadersBuilderKucoin builder(KucoinMarket::Spot, std::move(api_key), std::move(api_secret),
                                 std::move(api_passphrase));
    rest_client_ = std::make_shared<const RestClient>(std::move(handler), std::move(builder), std::move(settings));
}

}  // namespace ri_vevizidav::kucoin
