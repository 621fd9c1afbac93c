#pragma once

// Every Exchange value's row (zq_core/domain/exchange_row.h), in position order: the whole list of markets. Only
// the units that need every market include it (zq_core/domain/exchange.cpp, which answers the functions of
// exchange.h from it, and the tests of those); every other unit names the markets it uses through their exchange's
// header, so that a market added rebuilds only the units that list every market and those of its own exchange.
//
// A market is added in its exchange's header (a new exchange: a header of its own, included and gathered below);
// the positions must run from 0 without a gap or a repeat, which the gathering checks when it compiles.

#include <array>
#include <cstddef>

#include "zq_core/domain/exchange_row.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zq_core::domain {

namespace detail {

// The rows of every exchange in position order; a position given twice or left out stops the compilation.
template <std::size_t... N>
constexpr auto gather_exchange_rows(const ExchangeRow (&... lists)[N]) {
    std::array<ExchangeRow, (N + ...)> rows{};
    std::array<bool, (N + ...)> placed{};
    const auto place = [&](const auto& list) {
        for (const ExchangeRow& row : list) {
            const auto position = static_cast<std::size_t>(row.names.value);
            if (position >= rows.size()) throw "an Exchange position beyond the number of markets";
            if (placed[position]) throw "two markets at one Exchange position";
            placed[position] = true;
            rows[position] = row;
        }
    };
    (place(lists), ...);
    return rows;
}

}  // namespace detail

inline constexpr auto exchange_rows = detail::gather_exchange_rows(
    exchanges::binance_rows, exchanges::bybit_rows, exchanges::zoomex_rows, exchanges::okx_rows, exchanges::kucoin_rows,
    exchanges::gateio_rows, exchanges::paradigm_rows, exchanges::bitmart_rows, exchanges::mexc_rows,
    exchanges::gmex_rows);

inline constexpr std::size_t kExchangeCount = exchange_rows.size();

}  // namespace zq_core::domain
