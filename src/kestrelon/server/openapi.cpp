#include "kestrelon/server/openapi.h"

#include "kestrelon/server/models.h"

namespace kestrelon::server {

namespace {

using platform::json::Value;
using Object = Value::Object;
using Array = Value::Array;

constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

Value ref(std::string_view component) { return Object{{"$ref", "#/components/schemas/" + std::string(component)}}; }

Value typed(std::string_view type, std::string_view format = {}) {
    Object schema{{"type", std::string(type)}};
    if (!format.empty()) schema.emplace("format", std::string(format));
    return schema;
}

Value strings(std::initializer_list<std::string_view> items) {
    Array array;
    for (auto item : items) array.emplace_back(std::string(item));
    return array;
}

Value content(std::string_view type, Value schema) {
    return Object{{std::string(type), Object{{"schema", std::move(schema)}}}};
}

Value response(std::string_view type, Value schema) {
    return Object{{"description", ""}, {"content", content(type, std::move(schema))}};
}

Value error_response() { return response(kJson, ref("ErrorResponse")); }

Value operation(std::string_view id, Object responses) {
    return Object{{"tags", strings({"Follower"})},
                  {"operationId", std::string(id)},
                  {"responses", std::move(responses)},
                  {"security", Array{Object{{"BearerAuth", Array{}}}}}};
}

Value schemas() {
    Array exchanges;
    for (auto text : exchange_texts()) exchanges.emplace_back(std::string(text));
    return Object{
        {"Exchange", Object{{"type", "string"}, {"enum", std::move(exchanges)}}},
        {"CurrencyPair", Object{{"type", "object"},
                                {"properties", Object{{"base", typed("string")}, {"quote", typed("string")}}},
                                {"required", strings({"base", "quote"})}}},
        {"ErrorResponse", Object{{"type", "object"},
                                 {"properties", Object{{"message", typed("string")}}},
                                 {"required", strings({"message"})}}},
        {"Params", Object{{"type", "object"},
                          {"description", "Refers to the user's pre-set parameters."},
                          {"properties", Object{{"exchange", ref("Exchange")},
                                                {"symbol", ref("CurrencyPair")},
                                                {"initialCapital", typed("number", "double")},
                                                {"copyStopLoss", typed("number", "double")},
                                                {"inverse", typed("boolean")},
                                                {"activeOrderInterval", typed("integer", "uint64")}}},
                          {"required", strings({"exchange", "symbol", "initialCapital", "copyStopLoss", "inverse",
                                                "activeOrderInterval"})}}},
        {"CreateFollowerRequest", Object{{"type", "object"},
                                         {"properties", Object{{"secretId", typed("string")},
                                                               {"copyTradeId", typed("string")},
                                                               {"parameters", ref("Params")}}},
                                         {"required", strings({"secretId", "copyTradeId", "parameters"})}}},
    };
}

}  // namespace

Value openapi_document(const std::string& host) {
    Value create = operation("create-follower", Object{{"200", response(kText, typed("string"))},
                                                       {"400", error_response()},
                                                       {"404", error_response()},
                                                       {"500", error_response()},
                                                       {"502", error_response()}});
    create.if_object()->emplace("requestBody",
                                Object{{"content", content(kJson, ref("CreateFollowerRequest"))}, {"required", true}});
    Value remove =
        operation("delete-follower", Object{{"200", response(kText, typed("string"))}, {"404", error_response()}});
    return Object{
        {"openapi", "3.0.0"},
        {"info", Object{{"title", "Kestrelon Runtime Server"},
                        {"version", "0.0.1"},
                        {"license", Object{{"name", "Proprietary"}, {"url", host + "/license"}}}}},
        {"tags", Array{Object{{"name", "Follower"},
                              {"description", "Follower related operations such as adding / removing."}}}},
        {"paths", Object{{"/followers", Object{{"post", std::move(create)}, {"delete", std::move(remove)}}}}},
        {"components",
         Object{{"schemas", schemas()},
                {"securitySchemes",
                 Object{{"BearerAuth",
                         Object{{"type", "http"}, {"scheme", "bearer"}, {"bearerFormat", "Bearer <access_token>"}}}}}}},
    };
}

}  // namespace kestrelon::server
