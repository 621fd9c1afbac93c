/*
 * Opens one market's private connection by giving open_client the address, a function that makes
 * the message builder and a function that loads the symbols; both work on this coroutine's locals,
 * which stay alive until the co_await ends.
 */
#include "ri_vevizidav/bybit/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/bybit/ws/private/message_builder.h"

namespace ri_vevizidav::bybit::ws::private_ {

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    StreamRules rules, std::optional<models::SymbolInfoMap> market_symbols) {
    auto address = private_stream_address(market.api_type, environment);
    // Copies the key and the secret, whereas load moves them out, so the builder has to be made
    // before load runs: in the other order it would get moved-from strings.
    const auto builder_at = [&](const std::string& endpoint) {
        return std::make_shared<const MessageBuilderBybit>(
            api_key, api_secret, endpoint, std::string(market.message_builder_target), MillisClock(), rules);
    };
    const auto load = [&] {
        return market.load_symbols(std::move(api_key), std::move(api_secret), environment, std::move(cache));
    };
    co_return co_await open_client<Client>(market, std::move(settings), std::move(address), std::move(client_id),
                                           builder_at, std::move(market_symbols), load);
}

}  // namespace ri_vevizidav::bybit::ws::private_
