#include "ri_vevizidav/binance/ws/private/unified_listener.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>

#include "platform/log/log.h"
#include "ri_vevizidav/binance/models/account_update.h"
#include "ri_vevizidav/binance/ws/private/topic_listener.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/told_order.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

using Clock = std::chrono::steady_clock;
using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedPosition;

// How long a symbol's leverage, read over REST, stands for it before it is read again.
constexpr auto leverage_lifetime = std::chrono::minutes(1);

// The options' conversion: every update, whatever it carries, asks the REST side for all positions.
struct Refresher {
    std::shared_ptr<const MarketRest> rest;
    std::shared_ptr<const models::SymbolInfoMap> symbols;
    std::string client_id;
    std::string_view target;
    std::shared_ptr<std::set<std::string>> warned;  // unknown symbols already reported

    UnifiedConversion<UnifiedPosition> operator()() const {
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
            if (warned->insert(symbol).second) {
                KN_LOG_WARN(target, "[{}]: Symbol {} is not in the symbol information, its positions are left out",
                            client_id, symbol);
            }
        }
        co_return std::move(refreshed->positions);
    }
};

// The leverages read so far, by symbol, with when.
struct Leverage {
    double value = 0.0;
    Clock::time_point read;
};
using Leverages = std::unordered_map<std::string, Leverage>;

// The futures' conversion: each account update's positions as the event tells them, each read with the table that
// lists its symbol (asked again for one listed since); the leverage, which the event does not carry, from a REST
// read when a symbol's is not known or older than a minute. A read that fails costs the positions their leverage,
// said at WARN, never the update. A position of an event older than one that told of it (the event's time), or that
// one pushed again, is left out.
struct EventReader {
    std::shared_ptr<const MarketRest> rest;
    std::string client_id;
    std::string_view target;
    zq_core::domain::Exchange exchange;
    std::shared_ptr<Leverages> leverages;
    std::shared_ptr<zq_core::client::ws::ToldOrder<UnifiedPosition>> told;

    bool known(const std::string& symbol, Clock::time_point now) const {
        const auto found = leverages->find(symbol);
        return found != leverages->end() && now - found->second.read < leverage_lifetime;
    }

    UnifiedConversion<UnifiedPosition> operator()(const std::vector<models::EventPosition>& events,
                                                  std::uint64_t event_time) const {
        const zq_core::client::rest::SymbolsListing listing = [rest = rest](std::string name) {
            return rest->symbols_listing(std::move(name));
        };
        const auto tables =
            co_await zq_core::client::rest::ListedTables::of(events, &models::EventPosition::symbol, listing);
        const auto now = Clock::now();
        std::string unknown;
        for (const auto& event : events) {
            if (!known(event.symbol, now) && unknown.find(event.symbol) == std::string::npos) {
                unknown += (unknown.empty() ? "" : ", ") + event.symbol;
            }
        }
        if (!unknown.empty()) {
            auto read = co_await rest->leverages();
            if (read) {
                for (const auto& [symbol, value] : *read) leverages->insert_or_assign(symbol, Leverage{value, now});
            } else {
                KN_LOG_WARN(target, "[{}]: The leverage of {} could not be read, its positions are told without it: {}",
                            client_id, unknown, read.error());
            }
        }
        co_return zq_core::client::ws::convert_records<UnifiedPosition>(
            {target, client_id, "position", platform::log::Level::Error}, events,
            [&](const models::EventPosition& event) {
                const auto found = leverages->find(event.symbol);
                const auto leverage = found == leverages->end() ? std::nullopt : std::optional(found->second.value);
                return models::event_into_unified(event, exchange, tables(event.symbol), event_time, leverage);
            },
            [&](const models::EventPosition& event, const UnifiedPosition& unified) {
                const auto leg = std::to_string(static_cast<int>(event.position_side));
                return told->news({target, client_id, "position"}, {event.symbol + "/" + leg, {event_time, 0}},
                                  unified);
            });
    }
};

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    const auto& market = client.market();
    Refresher refresher{client.rest_client(), client.unified_symbol_info(), client.client_id(),
                        market.unified_position_target, std::make_shared<std::set<std::string>>()};
    EventReader events{
        client.rest_client(),           client.client_id(),
        market.unified_position_target, market.exchange,
        std::make_shared<Leverages>(),  std::make_shared<zq_core::client::ws::ToldOrder<UnifiedPosition>>()};
    auto conversion = [refresher = std::move(refresher),
                       events = std::move(events)](const PositionUpdate& update) -> UnifiedConversion<UnifiedPosition> {
        if (const auto* futures = std::get_if<std::vector<models::EventPosition>>(&update.positions)) {
            co_return co_await events(*futures, update.event_time);
        }
        co_return co_await refresher();
    };
    return zq_core::client::ws::unify<PositionUpdate, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_position_target, "position",
         "]: Failed to receive unified position response from websocket stream", std::move(conversion)},
        zq_core::client::ws::unbounded_capacity);
}

}  // namespace ri_vevizidav::binance::ws::private_
