#include "ri_vevizidav/bybit/ws/private/unified_listener.h"

#include <memory>
#include <string>

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/bybit/ws/private/topic_listener.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using platform::async::Awaitable;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

// What one unified listener needs besides its channels: who it is, and how it converts and reports.
struct Conversion {
    std::string client_id;
    zq_core::domain::Exchange exchange;
    std::shared_ptr<const models::SymbolInfoMap> symbols;
    std::string_view log_target;
    std::string_view converted;     // "position" or "wallet": what a failed conversion names
    std::string_view forward_noun;  // what a failed forward names
    std::string_view stream_ended;  // the text after "[<client id>" when the raw stream ends
};

std::expected<std::vector<UnifiedPosition>, GeneralError> convert(const PositionPush& push, const Conversion& c) {
    std::vector<UnifiedPosition> positions;
    positions.reserve(push.data.size());
    for (const auto& position : push.data) {
        auto unified = models::to_unified_position(position, c.exchange, *c.symbols);
        if (!unified) {
            return std::unexpected(GeneralError(
                "[" + c.client_id + "]: Failed to convert to unified position: " + unified.error().to_string()));
        }
        positions.push_back(std::move(*unified));
    }
    return positions;
}

std::expected<std::vector<UnifiedBalance>, GeneralError> convert(const WalletPush& push, const Conversion& c) {
    std::vector<UnifiedBalance> balances;
    for (const auto& account : push.data) {
        auto converted = models::to_unified_balance(account, c.exchange);
        balances.insert(balances.end(), std::make_move_iterator(converted.begin()),
                        std::make_move_iterator(converted.end()));
    }
    return balances;
}

template <class Push, class T>
Awaitable<void> convert_all(const Conversion& c, platform::async::QueueReceiver<Push>& raw,
                            platform::async::QueueSender<std::vector<T>>& sender) {
    for (;;) {
        auto push = co_await raw.recv();
        if (!push) {
            KN_LOG_ERROR(c.log_target, "[{}{}", c.client_id, c.stream_ended);
            co_return;
        }
        auto list = convert(*push, c);
        if (!list) {
            KN_LOG_ERROR(c.log_target, "{}", list.error().to_string());
            continue;
        }
        if (auto sent = co_await sender.send(std::move(*list)); !sent) {
            KN_LOG_WARN(c.log_target, "[{}]: Failed to forward {} response to downstream receivers: {}", c.client_id,
                        c.forward_noun, sent.error().display());
        }
    }
}

template <class Push, class T>
Awaitable<void> run(Conversion c, platform::async::QueueReceiver<Push> raw,
                    platform::async::QueueSender<std::vector<T>> sender) {
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  convert_all<Push, T>(c, raw, sender));
    // The consumer is gone: the raw listener's sends fail from now on, and it releases its topic.
    if (outcome.index() == 0) raw.close();
}

template <class T, class Push>
UnifiedStream<T> start(Awaitable<std::expected<platform::async::QueueReceiver<Push>, WsError>> raw_listener,
                       Conversion conversion) {
    auto raw = co_await std::move(raw_listener);
    if (!raw) co_return std::unexpected(GeneralError::wrap(raw.error(), raw.error().to_string()));
    auto [sender, receiver] = platform::async::bounded_queue<std::vector<T>>(channel_capacity);
    auto name = std::string(conversion.converted) + " stream " + conversion.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run<Push, T>(std::move(conversion), std::move(*raw), std::move(sender)),
                           std::move(name));
    co_return std::move(receiver);
}

}  // namespace

UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    Conversion conversion{
        client.client_id(), client.exchange(), client.unified_symbol_info(), market.unified_position_target,
        "position",         "position",        market.position_stream_ended};
    return start<UnifiedPosition>(subscribe_positions(client), std::move(conversion));
}

UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client) {
    const auto& market = client.market();
    Conversion conversion{client.client_id(),           client.exchange(), client.unified_symbol_info(),
                          market.unified_wallet_target, "wallet",          market.wallet_forward_noun,
                          market.wallet_stream_ended};
    return start<UnifiedBalance>(subscribe_wallets(client), std::move(conversion));
}

}  // namespace ri_vevizidav::bybit::ws::private_
