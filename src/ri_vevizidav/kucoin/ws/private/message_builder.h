#pragma once

// What the KuCoin private streams are built on before they connect: `MessageBuilderKucoin` keeps the signed REST
// client that fetches a stream's connection token, the environment, the calling stream's market and the endpoint
// kind. Every market's stream signs as spot (KuCoin's token request is one for all) and names its REST client
// "kucoin-spot-" + the kind's text. The token request, the stream address and the stream messages are the private
// streams' own.

#include <memory>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/market.h"
#include "zq_core/client/rest/exchange_client_settings.h"
#include "zq_core/domain/environment.h"

namespace ri_vevizidav::kucoin {

class MessageBuilderKucoin {
public:
    MessageBuilderKucoin(std::string api_key, std::string api_secret, std::string api_passphrase, KucoinMarket market,
                         zq_core::domain::Environment environment, EndpointKind kind,
                         zq_core::client::rest::ExchangeClientSettings settings = {});

    const std::shared_ptr<const RestClient>& rest_client() const { return rest_client_; }
    zq_core::domain::Environment environment() const { return environment_; }
    KucoinMarket market() const { return market_; }
    EndpointKind kind() const { return kind_; }

private:
    std::shared_ptr<const RestClient> rest_client_;
    zq_core::domain::Environment environment_;
    KucoinMarket market_;
    EndpointKind kind_;
};

}  // namespace ri_vevizidav::kucoin

// MessageBuilderKucoin { rest_client: .., environment: Mainnet, market: LinearContract, kind: WebsocketPrivate }
template <>
struct platform::text::Debug<ri_vevizidav::kucoin::MessageBuilderKucoin> {
    static void write(std::string& out, const ri_vevizidav::kucoin::MessageBuilderKucoin& b) {
        DebugStruct(out, "MessageBuilderKucoin")
            .field("rest_client", *b.rest_client())
            .field("environment", b.environment())
            .field("market", b.market())
            .field("kind", b.kind())
            .finish();
    }
};
