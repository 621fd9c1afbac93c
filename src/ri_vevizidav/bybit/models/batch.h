/*
 * Describes the bodies of batch order replies so that the JSON reader can fill them. Each
 * operation has an entry record and a wrapper holding the list of entries, and the wrapper is what
 * the common Response envelope carries as its result. The Describe specializations map the keys,
 * and the macro at the end declares the readers for entries, wrappers and envelopes. A new record
 * therefore needs a struct, a description and a line in that macro.
 */
#pragma once

// Bybit's answers to batch placing, amending and cancelling ("/v5/order/create-batch", "/amend-batch",
// "/cancel-batch"): one entry per order under "list". Bybit reports each entry's own outcome in the
// envelope's "retExtInfo" (see batch_outcome.h); the entries themselves only name the order.

#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"

namespace ri_vevizidav::bybit::models {

// Names one placed order by both ids, the exchange's and the client's. Being present in the list
// is no proof of success, so pair it by position with the result of batch_entry_errors before
// relying on the ids.
struct CreateBatchOrderResult {
    std::string order_id;
    std::string order_link_id;
    std::string category;
    std::string symbol;
    // Kept as text without conversion, so a caller that needs a time has to parse it and handle a
    // failure there. The replace and cancel entries have no such member.
    std::string create_at;  // as sent

    friend bool operator==(const CreateBatchOrderResult&, const CreateBatchOrderResult&) = default;
};

// Has the same members as CancelBatchOrderResult but stays a type of its own, so an amend reply
// cannot be passed where a cancel reply is expected.
struct ReplaceBatchOrderResult {
    std::string order_id;
    std::string order_link_id;
    std::string category;
    std::string symbol;

    friend bool operator==(const ReplaceBatchOrderResult&, const ReplaceBatchOrderResult&) = default;
};

struct CancelBatchOrderResult {
    std::string order_id;
    std::string order_link_id;
    std::string category;
    std::string symbol;

    friend bool operator==(const CancelBatchOrderResult&, const CancelBatchOrderResult&) = default;
};

// The position in the list matters: entry i belongs with outcome i of the envelope's extra
// information. Sorting or filtering this list before the outcomes are matched would attach errors
// to the wrong orders.
struct CreateBatchOrderInfo {
    std::vector<CreateBatchOrderResult> list;
    friend bool operator==(const CreateBatchOrderInfo&, const CreateBatchOrderInfo&) = default;
};

struct ReplaceBatchOrderInfo {
    std::vector<ReplaceBatchOrderResult> list;
    friend bool operator==(const ReplaceBatchOrderInfo&, const ReplaceBatchOrderInfo&) = default;
};

// An empty list is a valid value and is also the default, so it does not by itself signal a failed
// request.
struct CancelBatchOrderInfo {
    std::vector<CancelBatchOrderResult> list;
    friend bool operator==(const CancelBatchOrderInfo&, const CancelBatchOrderInfo&) = default;
};

}  // namespace ri_vevizidav::bybit::models

// The keys are camelCase on the wire, so order_id is read from "orderId". Where just one name is
// given, as for "symbol", member and key are spelled alike.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CreateBatchOrderResult> {
    using T = ri_vevizidav::bybit::models::CreateBatchOrderResult;
    static constexpr auto description = json::record<T>(
        "CreateBatchOrderResult", json::field(&T::order_id, "order_id", "orderId"),
        json::field(&T::order_link_id, "order_link_id", "orderLinkId"), json::field(&T::category, "category"),
        json::field(&T::symbol, "symbol"), json::field(&T::create_at, "create_at", "createAt"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::ReplaceBatchOrderResult> {
    using T = ri_vevizidav::bybit::models::ReplaceBatchOrderResult;
    static constexpr auto description =
        json::record<T>("ReplaceBatchOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"),
                        json::field(&T::category, "category"), json::field(&T::symbol, "symbol"));
};

// The entry's description stands before that of the wrapper whose list contains it, because a
// specialization has to be declared before its first use would instantiate the general template.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CancelBatchOrderResult> {
    using T = ri_vevizidav::bybit::models::CancelBatchOrderResult;
    static constexpr auto description =
        json::record<T>("CancelBatchOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"),
                        json::field(&T::category, "category"), json::field(&T::symbol, "symbol"));
};

// The wrapper adds no adapter: each element of "list" is read through the description of
// CreateBatchOrderResult above.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CreateBatchOrderInfo> {
    using T = ri_vevizidav::bybit::models::CreateBatchOrderInfo;
    static constexpr auto description = json::record<T>("CreateBatchOrderInfo", json::field(&T::list, "list"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::ReplaceBatchOrderInfo> {
    using T = ri_vevizidav::bybit::models::ReplaceBatchOrderInfo;
    static constexpr auto description = json::record<T>("ReplaceBatchOrderInfo", json::field(&T::list, "list"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CancelBatchOrderInfo> {
    using T = ri_vevizidav::bybit::models::CancelBatchOrderInfo;
    static constexpr auto description = json::record<T>("CancelBatchOrderInfo", json::field(&T::list, "list"));
};

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_BATCH_READERS(declare)                                                                 \
    declare(ri_vevizidav::bybit::models::CreateBatchOrderResult);                                       \
    declare(ri_vevizidav::bybit::models::ReplaceBatchOrderResult);                                      \
    declare(ri_vevizidav::bybit::models::CancelBatchOrderResult);                                       \
    declare(ri_vevizidav::bybit::models::CreateBatchOrderInfo);                                         \
    declare(ri_vevizidav::bybit::models::ReplaceBatchOrderInfo);                                        \
    declare(ri_vevizidav::bybit::models::CancelBatchOrderInfo);                                         \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::CreateBatchOrderInfo>);  \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::ReplaceBatchOrderInfo>); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::CancelBatchOrderInfo>)
// Expands the list with the extern declaration as its argument, giving one declaration per type.
// The last entry in the macro has no semicolon, so the one here ends it. The line stays below the
// descriptions, which must be visible before a reader of these types is named. Passing another
// macro as the argument would apply it to exactly the same list of types.
KN_BYBIT_BATCH_READERS(KN_JSON_EXTERN_READER);
