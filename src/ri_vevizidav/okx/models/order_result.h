/*
 * Generates the acknowledgement records from three macros, one per kind of operation, each
 * producing a struct, two accessors and the JSON description together. The accessors entry_code
 * and entry_message are overloaded on the record type, so generic code can ask any acknowledgement
 * for its verdict without knowing whether the member is s_code or code, or whether it is optional.
 * Only a placement can answer entry_code with none; the other kinds hand back their text even when
 * it is "". The accessors are inline because several units include this header. Reading accepts
 * OKX's keys through the aliases, while the first name of each field is the one written.
 */
#pragma once

// OKX's acknowledgements of placed, amended and cancelled orders: one per order in the answer's "data". Each
// carries OKX's verdict on that order ("sCode", "0" when it was done, with "sMsg"). The batch records are the
// single ones under their own names. Written under the field names as the `orig` of an order answer.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

// Placement: the ids, and the optional tag and verdict.
#define KN_OKX_CREATE_RESULT(Type)                                                                            \
    namespace ri_vevizidav::okx::models {                                                                     \
    struct Type {                                                                                             \
        std::string order_id;                                                                                 \
        std::string order_link_id;                                                                            \
        std::optional<std::string> tag;                                                                       \
        std::optional<std::string> s_code;                                                                    \
        std::optional<std::string> s_msg;                                                                     \
        friend bool operator==(const Type&, const Type&) = default;                                           \
    };                                                                                                        \
    inline std::optional<std::string> entry_code(const Type& r) { return r.s_code; }                          \
    inline std::string entry_message(const Type& r) { return r.s_msg.value_or(std::string()); }               \
    }                                                                                                         \
    template <>                                                                                               \
    struct platform::json::Describe<ri_vevizidav::okx::models::Type> {                                        \
        using T = ri_vevizidav::okx::models::Type;                                                            \
        static constexpr auto description = json::record<T>(                                                  \
            #Type, json::field(&T::order_id, "order_id").alias("ordId"),                                      \
            json::field(&T::order_link_id, "order_link_id").alias("clOrdId"), json::field(&T::tag, "tag"),    \
            json::field(&T::s_code, "s_code").alias("sCode"), json::field(&T::s_msg, "s_msg").alias("sMsg")); \
    };

// Amendment: the ids, the request id and the verdict, all required.
#define KN_OKX_REPLACE_RESULT(Type)                                                                           \
    namespace ri_vevizidav::okx::models {                                                                     \
    struct Type {                                                                                             \
        std::string order_id;                                                                                 \
        std::string order_link_id;                                                                            \
        std::string request_id;                                                                               \
        std::string s_code;                                                                                   \
        std::string s_msg;                                                                                    \
        friend bool operator==(const Type&, const Type&) = default;                                           \
    };                                                                                                        \
    inline std::optional<std::string> entry_code(const Type& r) { return r.s_code; }                          \
    inline std::string entry_message(const Type& r) { return r.s_msg; }                                       \
    }                                                                                                         \
    template <>                                                                                               \
    struct platform::json::Describe<ri_vevizidav::okx::models::Type> {                                        \
        using T = ri_vevizidav::okx::models::Type;                                                            \
        static constexpr auto description = json::record<T>(                                                  \
            #Type, json::field(&T::order_id, "order_id").alias("ordId"),                                      \
            json::field(&T::order_link_id, "order_link_id").alias("clOrdId"),                                 \
            json::field(&T::request_id, "request_id").alias("reqId"),                                         \
            json::field(&T::s_code, "s_code").alias("sCode"), json::field(&T::s_msg, "s_msg").alias("sMsg")); \
    };

// Cancellation: the ids and the verdict under "code"/"msg" or "sCode"/"sMsg", all required.
#define KN_OKX_CANCEL_RESULT(Type)                                                                                    \
    namespace ri_vevizidav::okx::models {                                                                             \
    struct Type {                                                                                                     \
        std::string order_id;                                                                                         \
        std::string order_link_id;                                                                                    \
        std::string code;                                                                                             \
        std::string msg;                                                                                              \
        friend bool operator==(const Type&, const Type&) = default;                                                   \
    };                                                                                                                \
    inline std::optional<std::string> entry_code(const Type& r) { return r.code; }                                    \
    inline std::string entry_message(const Type& r) { return r.msg; }                                                 \
    }                                                                                                                 \
    template <>                                                                                                       \
    struct platform::json::Describe<ri_vevizidav::okx::models::Type> {                                                \
        using T = ri_vevizidav::okx::models::Type;                                                                    \
        static constexpr auto description =                                                                           \
            json::record<T>(#Type, json::field(&T::order_id, "order_id").alias("ordId"),                              \
                            json::field(&T::order_link_id, "order_link_id").alias("clOrdId"),                         \
                            json::field(&T::code, "code").alias("sCode"), json::field(&T::msg, "msg").alias("sMsg")); \
    };

// These lines must stay at global scope, since each expansion opens the models namespace itself
// and then specialises Describe outside it. They take no semicolon because the macro text already
// ends with one. A single and a batch record have equal members but are distinct types, so each
// gets its own overloads, description and record name, the latter taken from the macro argument;
// making one an alias of the other would define the same specialisation twice. For example, a
// placement with "sCode" of "0" and no "sMsg" gives "0" from entry_code and "" from entry_message.
// New records belong above the #undef lines.
KN_OKX_CREATE_RESULT(CreateOrderResult)
KN_OKX_CREATE_RESULT(CreateBatchOrderResult)
KN_OKX_REPLACE_RESULT(ReplaceOrderResult)
KN_OKX_REPLACE_RESULT(ReplaceBatchOrderResult)
KN_OKX_CANCEL_RESULT(CancelOrderResult)
KN_OKX_CANCEL_RESULT(CancelBatchOrderResult)

#undef KN_OKX_CREATE_RESULT
#undef KN_OKX_REPLACE_RESULT
#undef KN_OKX_CANCEL_RESULT
