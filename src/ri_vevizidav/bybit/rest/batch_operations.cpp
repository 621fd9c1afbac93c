// The batch order operations every Bybit v5 market sends alike.

#include "ri_vevizidav/bybit/rest/operations.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::rest {

namespace json = platform::json;

// `Info` is the answer's batch type, and the outcome's entry type is deduced from the elements of
// its `list`, so callers name `Info` alone.
template <class Info>
Task<BatchOutcomes<typename decltype(Info::list)::value_type>> send_batch(const Connection& connection,
                                                                          std::string_view path,
                                                                          json::Value::Array items,
                                                                          std::string_view name,
                                                                          std::string description) {
    // The prepared items go under "request" beside what `category_body` supplies. An empty array
    // is not filtered out: it is posted as it is.
    json::Value::Object body = category_body(connection);
    body["request"] = json::Value(std::move(items));
    auto reply = co_await connection.post(path, json::Value(std::move(body)), name, std::move(description));
    // A failed request or an unreadable body fails the whole call; otherwise the conversion below
    // yields the outcomes.
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<Info>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_orders(*answer, connection.market().exchange);
}

// The template's body lives in this source file, so other sources can link just against the
// instantiations made here. A new batch type needs its own line below, or its callers fail at link
// time.
#define KN_BYBIT_BATCH(Info)                                                                  \
    template Task<BatchOutcomes<typename decltype(Info::list)::value_type>> send_batch<Info>( \
        const Connection&, std::string_view, json::Value::Array, std::string_view, std::string);

KN_BYBIT_BATCH(models::CreateBatchOrderInfo)
KN_BYBIT_BATCH(models::CancelBatchOrderInfo)
KN_BYBIT_BATCH(models::ReplaceBatchOrderInfo)

#undef KN_BYBIT_BATCH

}  // namespace ri_vevizidav::bybit::rest
