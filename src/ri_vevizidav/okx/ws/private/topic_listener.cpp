#include "ri_vevizidav/okx/ws/private/topic_listener.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "platform/log/log.h"
#include "ri_vevizidav/okx/models/conversion.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

// Only the argument of a push, to tell the channel's pushes from everything else before reading them whole.
struct PushHead {
    ws_models::PrivateResponseArg arg;
};

}  // namespace

}  // namespace ri_vevizidav::okx::ws::private_

template <>
struct platform::json::Describe<ri_vevizidav::okx::ws::private_::PushHead> {
    using H = ri_vevizidav::okx::ws::private_::PushHead;
    static constexpr auto description = json::record<H>("PushHead", json::field(&H::arg, "arg"));
};

namespace ri_vevizidav::okx::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionPush>, WsError>> subscribe_positions(
    const Client& client) {
    const auto& market = client.market();
    SubscriptionMessage entry{"positions", {}, {{"instType", std::string(market.inst_type)}}};
    // The market's "positions" pushes; pushes without positions are skipped too.
    const auto matches = [&market](const PushHead& head) {
        return head.arg.topic == "positions" && head.arg.market == market.inst_type;
    };
    // OKX pushes both swap markets' positions to "instType" "SWAP": the other market's are passed over by their
    // names (listed or not: one listed since is this market's all the same), one INFO line for each instrument.
    const auto passed_over = std::make_shared<std::set<std::string>>();
    const auto keeps = [&market, passed_over, id = client.client_id()](const ws_models::Position& position) {
        if (models::names_own_swap(position.inst_id, market.exchange)) return true;
        if (passed_over->insert(position.inst_id).second) {
            KN_LOG_INFO(market.position_listener_target,
                        "[{}]: The positions of {} are left out: it is no instrument of this market", id,
                        position.inst_id);
        }
        return false;
    };
    // A snapshot tells every position the account holds: one without any of the market's is kept, to tell those
    // held before as closed.
    const auto whole = [](const PositionPush& push) { return push.snapshot(); };
    return zq_core::client::ws::listen_records<PushHead>(
        client, {market.position_listener_target, "position", {std::move(entry)}, matches}, &PositionPush::data,
        "instId", channel_capacity, keeps, whole);
}

}  // namespace ri_vevizidav::okx::ws::private_
