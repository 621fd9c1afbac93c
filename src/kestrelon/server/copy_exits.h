#pragma once

// What each of a follower's opening copies still holds, and the exits the exchange made of it (its take-profit and
// stop-loss, orders of their own that name the copy as their parent), so that no exit rests for more than its copy
// holds: a close of the copy (the leader's close, a part of it) or a part fill of one of its exits leaves the other
// exits of the copy selling the whole copy otherwise, and on an account that holds more than the follower (the
// user's own coins) nothing would end them.
//
//     CopyExits book;
//     book.note(update);                                  // each update of the follower's own orders, as it is booked
//     for (const ExitFit& fit : book.fits(symbol, Buy, long_held, precision, min_qty)) ...   // cancel or cut
//
// What a copy holds is what it filled less what its exits sold; the follower's position on a side (its trader's:
// the copies' fills less its closes) is shared out among that side's copies newest first, each up to what it holds,
// so a close takes from the oldest copies first. An exit whose unfilled part is more than its copy's share is cut to
// that share (its quantity: what it filled plus the share, cut to the symbol's step), or cancelled when the share is
// below the symbol's smallest order. Once one exit of a copy has filled whole, the exchange ends the others made with
// it (their end comes in their own update): they are left to it. At most `kRemembered` copies are kept, the oldest
// forgotten first. Not synchronised: used under the follower's lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/order_vocabulary.h"

namespace kestrelon::server {

// An exit to cancel (`quantity` 0) or to cut to `quantity`.
struct ExitFit {
    std::string exit_id;  // the exchange's
    std::string kind;     // "PartialTakeProfit", ...
    std::string copy_id;  // the client order id of its copy
    zq_core::domain::CurrencyPair symbol;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Sell;  // the exit's
    double unfilled = 0.0;                                               // what it would sell now
    double share = 0.0;                                                  // what its copy holds
    double quantity = 0.0;  // its new order quantity (what it filled and what it will sell); 0: cancelled
    double sells = 0.0;     // what it will sell once cut: its copy's share cut to the symbol's step
};

class CopyExits {
public:
    static constexpr std::size_t kRemembered = 4096;

    // An update of one of the follower's own orders: an opening copy (not reduce-only, with a client order id) or an
    // exit the exchange made of one (`exit_of`); the follower's closes change only its position.
    void note(const zq_core::domain::UnifiedOrderUpdate& update);
    // The exits of `symbol`'s copies of `side` that rest for more than their copy's share of `held` (the follower's
    // position on that side), as they are to be cut or cancelled; each is asked for once per quantity. Copies that
    // ended, hold nothing and have no exit left are forgotten.
    std::vector<ExitFit> fits(const zq_core::domain::CurrencyPair& symbol, zq_core::domain::OrderSide side, double held,
                              std::uint32_t precision, double min_quantity);
    // The exits of `symbol`'s copies of `side` that rest (not ended, not being cancelled), each as its cancel
    // (`quantity` 0; `share` what its copy holds by the book); those of copies whose fill the book has not taken are
    // left out.
    std::vector<ExitFit> resting(const zq_core::domain::CurrencyPair& symbol, zq_core::domain::OrderSide side) const;
    // The exit is being cancelled (by the stop, a deletion or a fit): no fit asks for it again.
    void cancelling(const std::string& exit_id);
    // The exit was cut to `quantity`.
    void cut(const std::string& exit_id, double quantity);

private:
    struct Exit {
        std::string id;
        std::string kind;
        zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Sell;
        double quantity = 0.0;
        double filled = 0.0;
        bool ended = false;
        bool filled_whole = false;  // the exchange ends the other exits made with it
        bool cancelling = false;
        double asked = -1.0;  // the quantity a fit last asked for (-1: none)
    };
    struct Copy {
        zq_core::domain::CurrencyPair symbol;
        zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
        double filled = 0.0;
        bool ended = false;
        std::uint64_t arrival = 0;
        std::vector<Exit> exits;
    };
    Exit* exit_of(const std::string& exit_id);

    std::unordered_map<std::string, Copy> copies_;          // by client order id
    std::unordered_map<std::string, std::string> parents_;  // the copy of each exit, by the exit's exchange id
    std::uint64_t arrivals_ = 0;
};

}  // namespace kestrelon::server
