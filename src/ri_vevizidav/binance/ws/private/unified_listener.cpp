#include "ri_vevizidav/binance/ws/private/unified_listener.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/log/log.h"
#include "ri_vevizidav/binance/ws/private/topic_listener.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

using zq_core::domain::UnifiedPosition;

// The conversion of the unified listener: every update, whatever it carries, asks the REST side for all positions.
struct Refresher {
    std::shared_ptr<const MarketRest> rest;
    std::shared_ptr<const models::SymbolInfoMap> symbols;
    std::string client_id;
    std::string_view target;
    std::set<std::string> warned;  // unknown symbols already reported

    zq_core::client::ws::UnifiedConversion<UnifiedPosition> operator()(const PositionUpdate& /*trigger*/) {
        auto refreshed = co_await rest->refresh_positions(*symbols);
        if (!refreshed) {
            const auto& failure = refreshed.error();
            if (failure.stage == RefreshFailure::Stage::Fetch) {
                KN_LOG_ERROR(target, "[{}]: Failed to fetch position information: {}", client_id, failure.text);
            } else {
                zq_core::client::ws::log_unconverted({target, client_id, "position", platform::log::Level::Error},
                                                     failure.text);
            }
            co_return std::nullopt;
        }
        for (const auto& symbol : refreshed->unknown_symbols) {
            if (warned.insert(symbol).second) {
                KN_LOG_WARN(target, "[{}]: Symbol {} is not in the symbol information, its positions are left out",
                            client_id, symbol);
            }
        }
        co_return std::move(refreshed->positions);
    }
};

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    const auto& market = client.market();
    Refresher refresher{
        client.rest_client(), client.unified_symbol_info(), client.client_id(), market.unified_position_target, {}};
    return zq_core::client::ws::unify<PositionUpdate, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_position_target, "position",
         "]: Failed to receive unified position response from websocket stream", std::move(refresher)},
        zq_core::client::ws::unbounded_capacity);
}

}  // namespace ri_vevizidav::binance::ws::private_
