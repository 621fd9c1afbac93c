#include "kestrelon/trader/settlement_coin.h"

#include <algorithm>
#include <array>

#include "zq_core/domain/exchanges/okx.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;

// The markets besides the inverse ones whose contracts settle in the base coin.
constexpr std::array kSettledInBase{exchanges::OkxOption};

}  // namespace

std::string settlement_coin(Exchange exchange, const zq_core::domain::CurrencyPair& symbol) {
    const bool in_base =
        zq_core::domain::is_inverse(exchange) || std::ranges::find(kSettledInBase, exchange) != kSettledInBase.end();
    return in_base ? symbol.base : symbol.quote;
}

}  // namespace kestrelon::trader
