#include "ri_vevizidav/okx/models/conversion.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/text/debug.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::okx::models {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;
using zq_core::domain::UnifiedOrder;

bool names_own_swap(std::string_view inst_id, Exchange exchange) {
    const bool coin_margined = inst_id.ends_with("-USD-SWAP");
    if (exchange == exchanges::OkxLinear) return !coin_margined;
    if (exchange == exchanges::OkxInverse) return coin_margined;
    return true;
}

std::string_view swap_contract_type(Exchange exchange) {
    if (exchange == exchanges::OkxLinear) return "linear";
    if (exchange == exchanges::OkxInverse) return "inverse";
    return {};
}

namespace {

// The smallest quantity an order can change by, in the contract value's unit: one lot of contracts ("lotSz" ×
// "ctVal": 0.0001 BTC on BTC-USDT-SWAP), or one contract where the instrument names no lot.
double quantity_step(const SymbolInfoResult& record) {
    const auto value = zq_core::utils::Decimal::from_f64(record.contract_value);
    const auto lot = zq_core::utils::Decimal::from_f64(record.lot_size);
    if (!value || !lot || lot->is_zero()) return record.contract_value;
    const auto step = value->checked_mul(*lot);
    return step ? step->to_f64() : record.contract_value;
}

}  // namespace

InstrumentTable instrument_table(const std::vector<SymbolInfoResult>& list) {
    return zq_core::client::rest::keyed_records(list, &SymbolInfoResult::instrument_id);
}

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const std::vector<SymbolInfoResult>& list,
                                                                  Exchange exchange) {
    SymbolInfoMap out;
    out.reserve(list.size());
    for (const auto& record : list) {
        // OKX answers the linear and the inverse swaps in one list: each swap market keeps its own.
        if (const auto kind = swap_contract_type(exchange); !kind.empty() && record.contract_type != kind) continue;
        zq_core::domain::UnifiedSymbolInfo info;
        switch (exchange) {
            case exchanges::OkxSpot: info.symbol = CurrencyPair(record.base_currency, record.quote_currency); break;
            case exchanges::OkxLinear:
                info.symbol = CurrencyPair(record.contract_value_currency, record.settle_currency);
                break;
            case exchanges::OkxInverse:
                info.symbol = CurrencyPair(record.settle_currency, record.contract_value_currency);
                break;
            default: return std::unexpected(GeneralError("Unsupported exchange: " + platform::text::debug(exchange)));
        }
        const double step = quantity_step(record);
        auto quantity_precision = zq_core::utils::get_precision(step);
        if (!quantity_precision) return std::unexpected(std::move(quantity_precision.error()));
        // A lot of 100 USD has no decimals to say it: the step itself, so an order is cut to it before it is sent,
        // or booked in a backtest.
        info.quantity_step = step;
        auto price_precision = zq_core::utils::get_precision(record.tick_size);
        if (!price_precision) return std::unexpected(std::move(price_precision.error()));
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(*price_precision);
        info.exchange = exchange;
        info.tick_size = record.tick_size;
        // Orders are placed in the contract value's unit (coins for linear swaps, USD for inverse ones).
        info.max_qty = record.max_market_size * record.contract_value;
        info.min_qty = record.min_size * record.contract_value;
        info.max_amount = record.max_market_size;
        info.min_amount = 1.0;
        info.quanto_multiplier = record.contract_value;
        out.insert_or_assign(record.instrument_id, std::move(info));
    }
    return out;
}

UnifiedOrder<CreateOrderResult> to_unified_order(CreateOrderResult entry, const zq_core::domain::OrderRequest& request,
                                                 Exchange exchange, const ReportRules& rules) {
    UnifiedOrder<CreateOrderResult> order = acknowledged_order(std::move(entry), exchange);
    order.symbol = request.currency_pair.to_symbol('/');
    zq_core::domain::set_requested_terms(order, request);
    if (rules.reduce_only) order.is_reduce_only = request.reduce_only;
    return order;
}

UnifiedOrder<ReplaceOrderResult> to_unified_order(ReplaceOrderResult entry,
                                                  const zq_core::domain::ReplaceOrderRequest& request,
                                                  Exchange exchange) {
    UnifiedOrder<ReplaceOrderResult> order = acknowledged_order(std::move(entry), exchange);
    order.symbol = request.currency_pair.to_symbol('/');
    zq_core::domain::set_requested_terms(order, request);
    return order;
}

namespace {

// What each of OKX's order types ("ordType") is: a market order ("market"; "optimal_limit_ioc", filled at once at
// the best prices or cancelled), or a limit order of the time in force the type tells ("limit"; "post_only"; "fok",
// "op_fok" of a simple option order; "ioc"; "mmp", a market maker's protected order, "mmp_and_post_only" its post-only
// form; "elp", an enhanced-liquidity order). A post-only order is a limit order whose time in force says so, as the
// other venues read theirs. A type OKX has added since reads as a limit order of no known time in force.
struct OrderKind {
    std::string_view text;
    bool market;
    TimeInForce time_in_force;
};
constexpr OrderKind order_kinds[] = {
    {"market", true, TimeInForce::GTC},
    {"optimal_limit_ioc", true, TimeInForce::IOC},
    {"limit", false, TimeInForce::GTC},
    {"post_only", false, TimeInForce::PostOnly},
    {"fok", false, TimeInForce::FOK},
    {"op_fok", false, TimeInForce::FOK},
    {"ioc", false, TimeInForce::IOC},
    {"mmp", false, TimeInForce::GTC},
    {"mmp_and_post_only", false, TimeInForce::PostOnly},
    {"elp", false, TimeInForce::GTC},
};

OrderKind kind_of(std::string_view order_type) {
    for (const OrderKind& kind : order_kinds) {
        if (kind.text == order_type) return kind;
    }
    return {order_type, false, TimeInForce::UNKNOWN};
}

TimeInForce time_in_force_of(std::string_view order_type) { return kind_of(order_type).time_in_force; }

OrderType order_type_of(std::string_view order_type) {
    return kind_of(order_type).market ? OrderType::market() : OrderType::limit();
}

// contracts × contract value × multiplier, in decimal from the numbers' shortest texts; the count itself when
// the instrument's sizes cannot make a finite quantity.
double base_quantity(double contracts, const SymbolInfoResult& instrument) {
    using zq_core::utils::Decimal;
    auto count = Decimal::from_f64(contracts);
    auto value = Decimal::from_f64(instrument.contract_value);
    auto multiplier = Decimal::from_f64(instrument.contract_multiplier);
    if (!count || !value || !multiplier) return contracts;
    auto product = count->checked_mul(*value);
    if (product) product = product->checked_mul(*multiplier);
    return product ? product->to_f64() : contracts;
}

}  // namespace

std::vector<UnifiedOrder<GetOrderResult>> to_unified_orders(std::vector<GetOrderResult> orders, Exchange exchange,
                                                            const InstrumentTable* contract_sizes,
                                                            const ReportRules& rules) {
    std::vector<UnifiedOrder<GetOrderResult>> out;
    out.reserve(orders.size());
    for (GetOrderResult& record : orders) {
        UnifiedOrder<GetOrderResult> order;
        order.exchange_order_id = zq_core::domain::ExchangeOrderId(record.order_id);
        order.client_order_id = zq_core::domain::ClientOrderId(record.order_link_id);
        order.symbol = record.instrument_id;
        std::string type_text = record.order_type;
        if (rules.lower_case_order_type) {
            std::ranges::transform(type_text, type_text.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        order.time_in_force = time_in_force_of(type_text);
        order.side = record.side;
        order.order_type = order_type_of(type_text);
        order.exchange = exchange;
        order.price = record.price;
        order.quantity = record.size;
        order.filled_quantity = record.accumulated_filled_size;
        if (contract_sizes != nullptr) {
            const auto found = contract_sizes->find(record.instrument_id);
            if (found == contract_sizes->end()) continue;  // another market's instrument
            order.quantity = base_quantity(record.size, found->second);
            order.filled_quantity = base_quantity(record.accumulated_filled_size, found->second);
        }
        // OKX gives no filled value: the average price stands for it.
        order.average_price = record.average_price;
        if (rules.reduce_only) order.is_reduce_only = record.reduce_only;
        order.orig = std::move(record);
        out.push_back(std::move(order));
    }
    return out;
}

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const std::vector<GetBalanceResult>& accounts,
                                                                Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    for (const auto& account : accounts) {
        for (const auto& detail : account.details) {
            zq_core::domain::UnifiedBalance balance;
            balance.exchange = exchange;
            balance.coin = detail.currency;
            balance.wallet_balance = detail.cash_balance;
            balance.available_balance = detail.available_balance;
            out.push_back(std::move(balance));
        }
    }
    return out;
}

std::expected<zq_core::domain::UnifiedFundingRate, GeneralError> to_unified_funding_rate(const FundingRateData& data,
                                                                                         double mark_price,
                                                                                         const SymbolInfoMap& symbols,
                                                                                         Exchange exchange) {
    const auto found = symbols.find(data.inst_id);
    if (found == symbols.end())
        return std::unexpected(GeneralError("cannot find symbol info for symbol: " + data.inst_id));
    if (data.funding_time > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(GeneralError("Funding time out of range: " + std::to_string(data.funding_time)));
    }
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(data.funding_time));
    if (!time) return std::unexpected(std::move(time.error()));
    zq_core::domain::UnifiedFundingRate rate;
    rate.symbol = found->second.symbol;
    rate.mark_price = mark_price;
    rate.funding_rate = data.funding_rate;
    rate.next_funding_time = *time;
    rate.exchange = exchange;
    return rate;
}

}  // namespace ri_vevizidav::okx::models
