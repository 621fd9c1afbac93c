#pragma once

// The user-data stream client of one Binance derivatives market: a running connection of the generic
// private-stream client, opened with a listen key that the market's message builder fetches afresh for every
// opening, the market's REST client and its symbol information.
//
//     auto client = co_await Client::create(linear_private, std::move(settings), key, secret, std::nullopt,
//                                           Environment::Mainnet, cache);
//     auto positions = co_await start_position_stream(*client);      // lists of unified positions
//
// Built in this order: the address (Demo has none: refused before any request), the connection (its opening
// fetches the first key), the REST client with the symbol information. Two tasks run beside the connection:
// the renewal, which POSTs the listen key again every `renewal_interval`, and the expiry watch, which reconnects
// (with a fresh key) when the stream reports "listenKeyExpired". The connection and both tasks end once no copy
// of the client and no listener holds the stream; a construction that fails releases them at once.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/async/stop.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/ws/private/market.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/exchange_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::binance::ws::private_ {

using zq_core::client::ws::WsError;

// The connection settings a caller passes on unchanged, and the period of the listen-key renewal.
struct StreamSettings : zq_core::client::ws::StreamSettings {
    std::chrono::nanoseconds renewal_interval = std::chrono::minutes(30);
};

// The running stream, shared by the client's copies and its listeners' tasks: the connection, and the signal
// that stops the renewal and the expiry watch when the last holder goes.
struct Stream {
    std::shared_ptr<zq_core::client::ws::WsExchangeClient> ws_client;
    platform::async::StopSource tasks;
};

class Client {
public:
    using MarketEntry = PrivateMarket;
    // Client id: `client_id`, or the market's default ("binance-linear_contract-websocket-private"), also the id of
    // the connection and of the REST client. Fails with `Unknown` for an environment without an address or a
    // failed REST client, `WebsocketClient` when the first connection fails.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(const PrivateMarket& market,
                                                                         StreamSettings settings, std::string api_key,
                                                                         std::string api_secret,
                                                                         std::optional<std::string> client_id,
                                                                         zq_core::domain::Environment environment,
                                                                         zq_core::domain::SharedCache cache);

    const PrivateMarket& market() const { return *market_; }
    zq_core::domain::Exchange exchange() const { return market_->exchange; }
    const std::string& client_id() const { return client_id_; }
    // "wss://" + the private-stream host and path of the environment, without a listen key.
    const std::string& endpoint() const { return endpoint_; }
    const std::shared_ptr<const Stream>& stream() const { return stream_; }
    const std::shared_ptr<const MarketRest>& rest_client() const { return rest_; }
    // Taken once, when the client was built.
    const std::shared_ptr<const models::SymbolInfoMap>& unified_symbol_info() const { return symbols_; }

private:
    Client(const PrivateMarket& market, std::string client_id, std::shared_ptr<const Stream> stream,
           std::shared_ptr<const MarketRest> rest, std::string endpoint,
           std::shared_ptr<const models::SymbolInfoMap> symbols)
        : market_(&market),
          client_id_(std::move(client_id)),
          stream_(std::move(stream)),
          rest_(std::move(rest)),
          endpoint_(std::move(endpoint)),
          symbols_(std::move(symbols)) {}

    const PrivateMarket* market_;
    std::string client_id_;
    std::shared_ptr<const Stream> stream_;
    std::shared_ptr<const MarketRest> rest_;
    std::string endpoint_;
    std::shared_ptr<const models::SymbolInfoMap> symbols_;
};

}  // namespace ri_vevizidav::binance::ws::private_

// Client { endpoint: "wss://fstream.binance.com/ws" }: the address alone.
template <>
struct platform::text::Debug<ri_vevizidav::binance::ws::private_::Client> {
    static void write(std::string& out, const ri_vevizidav::binance::ws::private_::Client& c) {
        DebugStruct(out, "Client").field("endpoint", c.endpoint()).finish();
    }
};
