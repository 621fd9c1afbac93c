#pragma once

// Gmex's order traffic: the bodies the client writes (placement, cancellation by Gmex's order id or by the client
// order id), written with every key in declared order, and the answers it reads: the placement and cancellation
// envelopes ("code", "message" and "data" kept as received) and one page of open orders.
//
// Required in the answers: "data" (a placement's order id, the page of open orders and its list), a cancellation's
// "code" (0 says it was done) and what an open order gives the unified order (id, side and type codes, symbol,
// price, amount, client order id). The other answers' "code", every "message", what an open order has filled
// ("traded_amount", "traded_money": none) and the fields kept only in the raw record read as absent when left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/free_value.h"
#include "zq_core/utils/number_text_field.h"

namespace ri_vevizidav::gmex::models {

// "/api/open/exchange/storeEntrust". Prices and amounts are the texts the placement formatted.
struct CreateOrderReq {
    std::string trigger_price;
    std::string entrust_price;
    std::string amount;
    std::string direction;  // "buy" or "sell"
    std::string total;
    std::string symbol;     // "BTC/USDT"
    std::uint8_t type = 0;  // 1 limit, 2 market, 4 post-only limit
    std::string client_order_id;

    friend bool operator==(const CreateOrderReq&, const CreateOrderReq&) = default;
};

// "/api/open/exchange/cancelEntrust" by Gmex's order id.
struct CancelOrderReq {
    std::string entrust_id;
    std::uint8_t entrust_type = 1;  // 1 buy, 2 sell
    std::string symbol;

    friend bool operator==(const CancelOrderReq&, const CancelOrderReq&) = default;
};

// "/api/open/exchange/cancelEntrust" by the client order id.
struct CancelOrderReqClientOrderId {
    std::string client_order_id;

    friend bool operator==(const CancelOrderReqClientOrderId&, const CancelOrderReqClientOrderId&) = default;
};

// The answer of a placement (`Kind` Create) or a cancellation (Cancel): one shape, each naming itself.
enum class AnswerKind : std::uint8_t { Create, Cancel };
template <AnswerKind Kind>
struct OrderAnswer {
    std::uint64_t code = 0;
    std::string message;
    platform::json::Value data;  // as received; Gmex's order id when placing

    friend bool operator==(const OrderAnswer&, const OrderAnswer&) = default;
};
using CreateOrderResult = OrderAnswer<AnswerKind::Create>;
using CancelOrderResult = OrderAnswer<AnswerKind::Cancel>;

// One open order ("/api/open/exchange/getCurrentEntrust").
struct OpenOrderDataResult {
    std::uint64_t id = 0;
    std::string order_no;
    std::uint64_t user_id = 0;
    std::uint8_t entrust_type = 0;  // 1 buy, 2 sell
    std::string symbol;
    std::uint8_t type = 0;  // 1, 3, 4 limit; 2 market
    double entrust_price = 0.0;
    std::optional<double> trigger_price;
    std::uint8_t quote_coin_id = 0;
    std::uint64_t base_coin_id = 0;
    double amount = 0.0;
    std::optional<double> traded_amount;  // what it has filled, in the base coin (none when left out)
    double money = 0.0;
    std::optional<double> traded_money;  // and for what, in the quote currency
    std::uint8_t status = 0;
    std::optional<std::uint64_t> hang_status;
    std::optional<std::uint64_t> cancel_time;
    std::string created_at;
    std::string updated_at;
    std::string order_type;
    std::string handle_status;
    std::string client_order_id;
    std::uint8_t is_traded = 0;
    double surplus_amount = 0.0;
    std::string status_text;
    std::string entrust_type_text;

    friend bool operator==(const OpenOrderDataResult&, const OpenOrderDataResult&) = default;
};

struct OpenOrderData {
    std::uint64_t current_page = 0;
    std::vector<OpenOrderDataResult> data;

    friend bool operator==(const OpenOrderData&, const OpenOrderData&) = default;
};

struct OpenOrderResult {
    std::uint64_t code = 0;
    std::string message;
    OpenOrderData data;

    friend bool operator==(const OpenOrderResult&, const OpenOrderResult&) = default;
};

}  // namespace ri_vevizidav::gmex::models

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::CreateOrderReq> {
    using T = ri_vevizidav::gmex::models::CreateOrderReq;
    static constexpr auto description = json::record<T>(
        "CreateOrderReq", KN_RECORD_FIELD(trigger_price, "trigger_price"),
        KN_RECORD_FIELD(entrust_price, "entrust_price"), KN_RECORD_FIELD(amount, "amount"),
        KN_RECORD_FIELD(direction, "direction"), KN_RECORD_FIELD(total, "total"), KN_RECORD_FIELD(symbol, "symbol"),
        KN_RECORD_FIELD(type, "type"), KN_RECORD_FIELD(client_order_id, "client_order_id"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::CancelOrderReq> {
    using T = ri_vevizidav::gmex::models::CancelOrderReq;
    static constexpr auto description =
        json::record<T>("CancelOrderReq", KN_RECORD_FIELD(entrust_id, "entrust_id"),
                        KN_RECORD_FIELD(entrust_type, "entrust_type"), KN_RECORD_FIELD(symbol, "symbol"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::CancelOrderReqClientOrderId> {
    using T = ri_vevizidav::gmex::models::CancelOrderReqClientOrderId;
    static constexpr auto description =
        json::record<T>("CancelOrderReqClientOrderId", KN_RECORD_FIELD(client_order_id, "client_order_id"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::CreateOrderResult> {
    using T = ri_vevizidav::gmex::models::CreateOrderResult;
    static constexpr auto description =
        json::record<T>("CreateOrderResult", KN_RECORD_FIELD(code, "code").defaulted(),
                        KN_RECORD_FIELD(message, "message").defaulted(), KN_RECORD_FIELD(data, "data"));
};

// A cancellation's "data" says nothing of its outcome: its "code" does.
template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::CancelOrderResult> {
    using T = ri_vevizidav::gmex::models::CancelOrderResult;
    static constexpr auto description =
        json::record<T>("CancelOrderResult", KN_RECORD_FIELD(code, "code"),
                        KN_RECORD_FIELD(message, "message").defaulted(), KN_RECORD_FIELD(data, "data"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::OpenOrderDataResult> {
    using T = ri_vevizidav::gmex::models::OpenOrderDataResult;
    static constexpr auto description = json::record<T>(
        "OpenOrderDataResult", KN_RECORD_FIELD(id, "id"), KN_RECORD_FIELD(order_no, "order_no").defaulted(),
        KN_RECORD_FIELD(user_id, "user_id").defaulted(), KN_RECORD_FIELD(entrust_type, "entrust_type"),
        KN_RECORD_FIELD(symbol, "symbol"), KN_RECORD_FIELD(type, "type"),
        KN_RECORD_FIELD(entrust_price, "entrust_price"),
        json::field(&T::trigger_price, "trigger_price").with<zq_core::utils::StringOrFloatOpt>().defaulted(),
        KN_RECORD_FIELD(quote_coin_id, "quote_coin_id").defaulted(),
        KN_RECORD_FIELD(base_coin_id, "base_coin_id").defaulted(), KN_RECORD_FIELD(amount, "amount"),
        KN_RECORD_FIELD(traded_amount, "traded_amount").defaulted(), KN_RECORD_FIELD(money, "money").defaulted(),
        KN_RECORD_FIELD(traded_money, "traded_money").defaulted(), KN_RECORD_FIELD(status, "status").defaulted(),
        json::field(&T::hang_status, "hang_status").with<zq_core::utils::StringOrU64Opt>().defaulted(),
        json::field(&T::cancel_time, "cancel_time").with<zq_core::utils::StringOrU64Opt>().defaulted(),
        KN_RECORD_FIELD(created_at, "created_at").defaulted(), KN_RECORD_FIELD(updated_at, "updated_at").defaulted(),
        KN_RECORD_FIELD(order_type, "order_type").defaulted(),
        KN_RECORD_FIELD(handle_status, "handle_status").defaulted(),
        KN_RECORD_FIELD(client_order_id, "client_order_id"), KN_RECORD_FIELD(is_traded, "is_traded").defaulted(),
        json::field(&T::surplus_amount, "surplus_amount").with<zq_core::utils::StringOrFloat>().defaulted(),
        KN_RECORD_FIELD(status_text, "status_text").defaulted(),
        KN_RECORD_FIELD(entrust_type_text, "entrust_type_text").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::OpenOrderData> {
    using T = ri_vevizidav::gmex::models::OpenOrderData;
    static constexpr auto description = json::record<T>(
        "OpenOrderData", KN_RECORD_FIELD(current_page, "current_page").defaulted(), KN_RECORD_FIELD(data, "data"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::OpenOrderResult> {
    using T = ri_vevizidav::gmex::models::OpenOrderResult;
    static constexpr auto description =
        json::record<T>("OpenOrderResult", KN_RECORD_FIELD(code, "code").defaulted(),
                        KN_RECORD_FIELD(message, "message").defaulted(), KN_RECORD_FIELD(data, "data"));
};
