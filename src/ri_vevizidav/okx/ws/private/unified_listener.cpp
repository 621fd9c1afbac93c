#include "ri_vevizidav/okx/ws/private/unified_listener.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ri_vevizidav/okx/models/ws_position_conversion.h"
#include "ri_vevizidav/okx/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"
#include "zq_core/client/ws/told_order.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;

// A position of the account by its instrument (its pair names it alone, an option's expiry, strike and kind in its
// quote) and its leg (one-way, or a hedge side).
using PositionKey = std::pair<zq_core::domain::CurrencyPair, int>;

PositionKey key_of(const UnifiedPosition& position) {
    int leg = 0;
    if (position.position_side == PositionSide::HedgeLong) leg = 1;
    if (position.position_side == PositionSide::HedgeShort) leg = 2;
    return {position.symbol, leg};
}

// What the stream has told held, and the positions of the snapshot whose pages are coming.
struct HeldPositions {
    std::map<PositionKey, UnifiedPosition> held;
    std::set<PositionKey> snapshot;
    bool in_snapshot = false;
    bool spoiled = false;  // a page of the snapshot held a record that did not read: it tells nothing it lacks
};

// A held position told closed: its figures at nothing, a one-way position without a side (a hedge leg keeps its
// own, as OKX tells a flat leg).
UnifiedPosition closed(UnifiedPosition position) {
    position.quantity = 0.0;
    position.value = 0.0;
    position.unrealized_pnl = 0.0;
    position.initial_margin = 0.0;
    position.liquidation_price = 0.0;
    if (position.position_side == PositionSide::OneWayLong || position.position_side == PositionSide::OneWayShort) {
        position.position_side = PositionSide::Closed;
    }
    return position;
}

// A page of a snapshot begins one where none is coming; one with a record that did not read spoils it.
void begin(const PositionPush& push, HeldPositions& state) {
    if (push.snapshot() && !state.in_snapshot) {
        state.snapshot.clear();
        state.in_snapshot = true;
        state.spoiled = false;
    }
    if (push.snapshot() && !push.data.unread.empty()) state.spoiled = true;
}

// A page of a snapshot that did not convert spoils it (and may end it).
void unconverted(const PositionPush& push, HeldPositions& state) {
    if (!push.snapshot()) return;
    state.spoiled = true;
    if (push.ends_snapshot()) state.in_snapshot = false;
}

// The push's positions (those of its records that converted and are news: in a snapshot, every record's position is
// held, news or not), and those of `state` a snapshot's last page closes.
std::vector<UnifiedPosition> told(const PositionPush& push, std::vector<UnifiedPosition> positions,
                                  HeldPositions& state) {
    for (const UnifiedPosition& position : positions) {
        PositionKey key = key_of(position);
        if (position.quantity == 0.0) {
            state.held.erase(key);
        } else {
            state.held.insert_or_assign(std::move(key), position);
        }
    }
    if (push.ends_snapshot()) {
        for (auto held = state.held.begin(); held != state.held.end() && !state.spoiled;) {
            if (state.snapshot.contains(held->first)) {
                ++held;
                continue;
            }
            positions.push_back(closed(std::move(held->second)));
            held = state.held.erase(held);
        }
        state.in_snapshot = false;
    }
    return positions;
}

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    const auto& market = client.market();
    auto conversion = [&market, id = client.client_id(), listing = client.symbols_listing(),
                       state = std::make_shared<HeldPositions>(),
                       order = std::make_shared<zq_core::client::ws::ToldOrder<UnifiedPosition>>()](
                          const PositionPush& push) -> UnifiedConversion<UnifiedPosition> {
        const auto tables =
            co_await zq_core::client::rest::ListedTables::of(push.data, &ws_models::Position::inst_id, listing);
        // A snapshot converts whole or not at all: one of part of the account's positions would tell the rest closed.
        const auto costs = push.snapshot() ? zq_core::client::ws::UnconvertedRecord::DropsPush
                                           : zq_core::client::ws::UnconvertedRecord::LeftOut;
        begin(push, *state);
        // A record older than what was told of its position ("uTime", then "pTime"), or that one pushed again, is left
        // out; in a snapshot its position is held all the same.
        std::size_t told_before = 0;
        const auto news = [&](const ws_models::Position& record, const UnifiedPosition& position) {
            if (state->in_snapshot) state->snapshot.insert(key_of(position));
            const zq_core::client::ws::RecordStamp stamp{record.inst_id + "/" + record.mgn_mode + "/" + record.pos_side,
                                                         {record.u_time.value_or(0), record.p_time.value_or(0)}};
            const bool is_news = order->news({market.unified_position_target, id, "position"}, stamp, position);
            if (!is_news) ++told_before;
            return is_news;
        };
        auto converted = zq_core::client::ws::convert_records<UnifiedPosition>(
            {market.unified_position_target, id, "position", platform::log::Level::Error, costs}, push.data,
            [&](const ws_models::Position& position) {
                return ws_models::to_unified_position(position, market.exchange, tables(position.inst_id),
                                                      market.rules);
            },
            news);
        // Every record converted and was told before: no news, but a snapshot's page all the same.
        if (!converted && !push.data.empty() && told_before == push.data.size()) converted.emplace();
        if (!converted) {
            unconverted(push, *state);
            co_return std::nullopt;
        }
        auto positions = told(push, std::move(*converted), *state);
        if (positions.empty()) co_return std::nullopt;
        co_return positions;
    };
    return zq_core::client::ws::unify<PositionPush, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_position_target, "position", market.position_stream_ended,
         std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::okx::ws::private_
