#include "kestrelon/server/copy_exits.h"

#include <algorithm>
#include <utility>

#include "kestrelon/trader/exchange/order_ledger.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"

namespace kestrelon::server {

namespace {

using zq_core::utils::decimal_difference;

double positive(double value) { return value > 0.0 ? value : 0.0; }

}  // namespace

CopyExits::Exit* CopyExits::exit_of(const std::string& exit_id) {
    const auto parent = parents_.find(exit_id);
    if (parent == parents_.end()) return nullptr;
    const auto copy = copies_.find(parent->second);
    if (copy == copies_.end()) return nullptr;
    const auto found = std::ranges::find(copy->second.exits, exit_id, &Exit::id);
    return found == copy->second.exits.end() ? nullptr : &*found;
}

void CopyExits::note(const zq_core::domain::UnifiedOrderUpdate& update) {
    const bool ended = trader::is_finished(update.status);
    if (update.exit_of) {
        const auto copy = copies_.find(update.exit_of->parent_client_order_id);
        if (copy == copies_.end() || update.exchange_order_id.empty()) return;
        Exit* exit = exit_of(update.exchange_order_id);
        if (exit == nullptr) {
            parents_.insert_or_assign(update.exchange_order_id, copy->first);
            copy->second.exits.push_back(Exit{update.exchange_order_id, update.exit_of->kind, update.side});
            exit = &copy->second.exits.back();
        }
        if (update.size > 0.0) exit->quantity = update.size;
        exit->filled = std::max(exit->filled, update.filled_size);
        exit->ended = exit->ended || ended;
        exit->filled_whole = exit->filled_whole || update.status == zq_core::domain::OrderStatus::Filled;
        return;
    }
    if (update.is_reduce_only || update.client_order_id.empty()) return;
    auto [copy, fresh] = copies_.try_emplace(update.client_order_id);
    if (fresh) {
        copy->second.symbol = update.symbol;
        copy->second.side = update.side;
        copy->second.arrival = ++arrivals_;
    }
    copy->second.filled = std::max(copy->second.filled, update.filled_size);
    copy->second.ended = copy->second.ended || ended;
    if (copies_.size() <= kRemembered) return;
    const auto oldest = std::ranges::min_element(copies_, {}, [](const auto& entry) { return entry.second.arrival; });
    for (const Exit& exit : oldest->second.exits) parents_.erase(exit.id);
    copies_.erase(oldest);
}

std::vector<ExitFit> CopyExits::fits(const zq_core::domain::CurrencyPair& symbol, zq_core::domain::OrderSide side,
                                     double held, std::uint32_t precision, double min_quantity) {
    std::vector<std::pair<const std::string*, Copy*>> side_copies;
    for (auto& [id, copy] : copies_) {
        if (copy.symbol == symbol && copy.side == side) side_copies.emplace_back(&id, &copy);
    }
    std::ranges::sort(side_copies, [](const auto& a, const auto& b) { return a.second->arrival > b.second->arrival; });
    std::vector<ExitFit> out;
    std::vector<std::string> spent;
    double left = positive(held);
    for (auto& [id, copy] : side_copies) {
        double holds = copy->filled;
        for (const Exit& exit : copy->exits) holds = decimal_difference(holds, exit.filled);
        const double share = std::min(positive(holds), left);
        left = positive(decimal_difference(left, share));
        const bool sibling_filled = std::ranges::any_of(copy->exits, &Exit::filled_whole);
        bool resting = false;
        for (Exit& exit : copy->exits) {
            if (exit.ended || exit.cancelling) continue;
            resting = true;
            if (sibling_filled) continue;
            const double unfilled = positive(decimal_difference(exit.quantity, exit.filled));
            if (!(decimal_difference(unfilled, share) > 0.0)) continue;
            const double cut = zq_core::utils::truncate_to_precision(share, precision).value_or(0.0);
            const double quantity = cut > 0.0 && !(cut < min_quantity) ? decimal_difference(exit.filled, -cut) : 0.0;
            if (exit.asked >= 0.0 && !(quantity < exit.asked)) continue;  // asked for already
            exit.asked = quantity;
            out.push_back(ExitFit{exit.id, exit.kind, *id, symbol, exit.side, unfilled, share, quantity,
                                  quantity > 0.0 ? cut : 0.0});
        }
        if (copy->ended && !resting && !(share > 0.0)) spent.push_back(*id);
    }
    for (const std::string& id : spent) {
        for (const Exit& exit : copies_.at(id).exits) parents_.erase(exit.id);
        copies_.erase(id);
    }
    return out;
}

std::vector<ExitFit> CopyExits::resting(const zq_core::domain::CurrencyPair& symbol,
                                        zq_core::domain::OrderSide side) const {
    std::vector<ExitFit> out;
    for (const auto& [id, copy] : copies_) {
        // A copy whose fill the book has not taken: the push of its exit's cancel would book the exit's fills first.
        if (copy.symbol != symbol || copy.side != side || !(copy.filled > 0.0)) continue;
        double holds = copy.filled;
        for (const Exit& exit : copy.exits) holds = decimal_difference(holds, exit.filled);
        for (const Exit& exit : copy.exits) {
            if (exit.ended || exit.cancelling) continue;
            out.push_back(ExitFit{exit.id, exit.kind, id, symbol, exit.side,
                                  positive(decimal_difference(exit.quantity, exit.filled)), positive(holds)});
        }
    }
    std::ranges::sort(out, {}, &ExitFit::exit_id);
    return out;
}

void CopyExits::cancelling(const std::string& exit_id) {
    if (Exit* exit = exit_of(exit_id)) exit->cancelling = true;
}

void CopyExits::cut(const std::string& exit_id, double quantity) {
    if (Exit* exit = exit_of(exit_id)) exit->quantity = quantity;
}

}  // namespace kestrelon::server
