#include "ri_vevizidav/binance/spot/models/balance.h"

#include "platform/log/log.h"
#include "platform/text/display.h"

namespace ri_vevizidav::binance::spot::models {

namespace json = platform::json;

json::Result ReadableNetworks::read(json::ValueRef value, std::vector<NetworkList>& out) {
    if (!value.is_array()) return json::read_into(value, out);
    out.clear();
    for (json::ValueRef item : value) {
        NetworkList network;
        if (auto read = json::read_into(item, network); !read) {
            KN_LOG_DEBUG("ri_vevizidav::binance::spot::models",
                         "Dropped a deposit network entry that does not read: {}",
                         platform::text::display(read.error()));
            continue;
        }
        out.push_back(std::move(network));
    }
    return {};
}

std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(BalanceResultResponse coins,
                                                                 zq_core::domain::Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    out.reserve(coins.size());
    for (auto& coin : coins) {
        zq_core::domain::UnifiedBalance balance;
        balance.exchange = exchange;
        balance.coin = std::move(coin.coin);
        balance.wallet_balance = coin.free + coin.locked;
        balance.available_balance = coin.free;
        out.push_back(std::move(balance));
    }
    return out;
}

}  // namespace ri_vevizidav::binance::spot::models
