/*
 * Reads one depth level from its JSON pair and turns a finished snapshot into the unified form.
 * The level reader fills the bids and asks while the snapshot is parsed; into_unified then
 * resolves the symbol through the caller's table, checks the time and copies both sides through
 * unified_levels. Nothing is kept between calls.
 */
#include "ri_vevizidav/binance/models/order_book.h"

#include "zq_core/utils/lenient_number.h"

platform::json::Result platform::json::Reader<ri_vevizidav::binance::models::Level>::read(
    ValueRef value, ri_vevizidav::binance::models::Level& out) {
    if (!value.is_array()) return std::unexpected(Error::invalid_type(Unexpected::of(value), expecting()));
    // The length must match exactly: a third element is an error, not ignored, and the two reads
    // below rely on both elements being there.
    if (value.size() != 2) {
        return std::unexpected(Error::invalid_length(value.size(), "tuple struct Level with 2 elements"));
    }
    auto it = value.begin();
    auto price = zq_core::utils::deserialize_from_str<double>(*it);
    if (!price) return std::unexpected(std::move(price.error()));
    ++it;
    auto quantity = zq_core::utils::deserialize_from_str<double>(*it);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // Assigned only once both texts have parsed, so a failed read leaves the caller's level as it
    // was.
    out.price = *price;
    out.quantity = *quantity;
    return {};
}

namespace ri_vevizidav::binance::models {

std::vector<zq_core::domain::UnifiedOrderBookLevel> unified_levels(const std::vector<Level>& levels) {
    std::vector<zq_core::domain::UnifiedOrderBookLevel> out;
    out.reserve(levels.size());
    for (const auto& level : levels) out.emplace_back(level.price, level.quantity);
    return out;
}

std::expected<zq_core::domain::UnifiedOrderBookSnapshot, zq_core::domain::GeneralError> into_unified(
    const OrderBookSnapshot& snapshot, const SymbolInfoMap& symbol_infos, zq_core::domain::Exchange exchange) {
    // A missing symbol is mapped to end(), so one check covers both failures and *snapshot.symbol
    // below is reached only with a value.
    const auto found = snapshot.symbol ? symbol_infos.find(*snapshot.symbol) : symbol_infos.end();
    if (found == symbol_infos.end()) return std::unexpected(zq_core::domain::GeneralError("Symbol not found"));
    auto time = time_of_millis(snapshot.transaction_time, "transactionTime", *snapshot.symbol);
    if (!time) return std::unexpected(std::move(time.error()));
    zq_core::domain::UnifiedOrderBookSnapshot out;
    out.symbol = found->second.symbol;
    out.last_update_id = snapshot.last_update_id;
    out.timestamp = *time;
    out.exchange = exchange;
    out.bids = unified_levels(snapshot.bids);
    out.asks = unified_levels(snapshot.asks);
    return out;
}

}  // namespace ri_vevizidav::binance::models
