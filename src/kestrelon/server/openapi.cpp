/*
 * Builds the API description as a JSON tree, from small helpers for schemas, answers and
 * operations up to the whole document. Each operation's answers are gathered in a map by status,
 * completed with the HTTP layer's own, and then moved into the operation, so every answer has to
 * be added before that move. Schemas, the tag and the security scheme are tied together only by
 * matching strings, which nothing here checks.
 */
#include "kestrelon/server/openapi.h"

#include "kestrelon/server/models.h"

namespace kestrelon::server {

namespace {

using platform::json::Value;
using Object = Value::Object;
using Array = Value::Array;

constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

// `ref("Params")` gives `#/components/schemas/Params`. The name must be a key of the object
// `schemas` returns, or the reference points at nothing.
Value ref(std::string_view component) { return Object{{"$ref", "#/components/schemas/" + std::string(component)}}; }

// An empty format leaves the key out altogether: `typed("string")` has only a type, while
// `typed("integer", "uint64")` has both.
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

// Returns an `Object` rather than a `Value` so that the maps of two media types can be merged into
// one, as the 503 answers need.
Object content(std::string_view type, Value schema) {
    return Object{{std::string(type), Object{{"schema", std::move(schema)}}}};
}

// Whether a client may send the same request again later and expect another answer.
enum class Retry : bool { No, Yes };

// `x-retryable` is an extension field, which OpenAPI allows under the `x-` prefix. It is written
// for No as well as Yes, so a client need not interpret its absence.
Value answer(std::string_view description, Retry retry, Object content) {
    return Object{{"description", std::string(description)},
                  {"content", std::move(content)},
                  {"x-retryable", retry == Retry::Yes}};
}

// For answers whose body is a bare string; those with a JSON body and a `message` go through
// `error_answer`. The choice must match what the server sends, since the media type is part of the
// description.
Value text_answer(std::string_view description, Retry retry) {
    return answer(description, retry, content(kText, typed("string")));
}

Value error_answer(std::string_view description, Retry retry) {
    return answer(description, retry, content(kJson, ref("ErrorResponse")));
}

// The answers the HTTP layer itself gives any route, as plain text.
void add_limit_answers(Object& responses) {
    responses.emplace("413", text_answer("The body is over 64 KiB.", Retry::No));
    responses.emplace("431", text_answer("The head is over 8 KiB.", Retry::No));
    responses.emplace("501", text_answer("The body is in a transfer coding other than a lone chunked; the "
                                         "connection is closed.",
                                         Retry::No));
}

// Holds what both operations share. The tag must equal the name in the document's `tags`, and
// `BearerAuth` the key under `securitySchemes`. The inner array is empty because OpenAPI lists
// scopes there only for OAuth2 and OpenID Connect schemes.
Value operation(std::string_view id, Object responses) {
    return Object{{"tags", strings({"Follower"})},
                  {"operationId", std::string(id)},
                  {"responses", std::move(responses)},
                  {"security", Array{Object{{"BearerAuth", Array{}}}}}};
}

Value schemas() {
    Array exchanges;
    // Taken from the same table that `read_exchange` searches, so the documented values are
    // exactly the texts it accepts, and a market added there appears here without an edit.
    for (auto text : exchange_texts()) exchanges.emplace_back(std::string(text));
    // The keys are the names that `ref` points to, so renaming one means changing each `ref` to
    // it. Every property listed is also listed as required; a new optional field would go into
    // `properties` alone.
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

Value openapi_document(const std::string& licence_url) {
    // Shared by the 401 of both operations. They are marked not retryable although the text
    // advises a retry, because the mark concerns the same request sent again, and one with a new
    // token is a different request.
    constexpr std::string_view kToken =
        "No bearer token, or one refused (signature, issuer, audience, scope, times, an empty or blank sub): "
        "\"authorization error\". Retry with a new token.";
    Object create{
        {"200", text_answer("The follower was created.", Retry::No)},
        {"400", error_answer("The body does not read, a parameter or the copyTradeId is refused, the caller (its user "
                             "id) already follows, its secret's exchange account is followed already, or the request "
                             "holds more than one Authorization header.",
                             Retry::No)},
        {"401", text_answer(kToken, Retry::No)},
        {"404", error_answer("The secret is not one of the caller's.", Retry::No)},
        {"415", text_answer("No Content-Type, or one that is not JSON.", Retry::No)},
        {"422", error_answer("The follower's exchange refused: its key, its account or the symbol; or its account's "
                             "position mode is not the leader run's.",
                             Retry::No)},
        {"500", error_answer("The follower's channels could not be subscribed to, or its creation took too long.",
                             Retry::Yes)},
        {"502", error_answer("The management service, or the follower's exchange, could not be reached or answered "
                             "what does not read.",
                             Retry::Yes)},
    };
    // One status has one entry, but a 503 can carry either of two bodies: JSON when the follower
    // API refuses, plain text when there is no room for the connection. Both media types therefore
    // go under the one answer. `text_answer` and `error_answer` each describe a single type, which
    // is why this one calls `answer` directly.
    Object full_or_no_room = content(kJson, ref("ErrorResponse"));
    full_or_no_room.merge(content(kText, typed("string")));
    create.emplace("503", answer("The server holds as many followers as it may, or has stopped, or a creation of the "
                                 "same user or on the same account is under way; or it has no room for another "
                                 "connection (plain text; the connection is closed). Retry later.",
                                 Retry::Yes, std::move(full_or_no_room)));
    // Must come before the next statement, which moves `create` away; answers added afterwards
    // would not reach the document.
    add_limit_answers(create);
    Value create_operation = operation("create-follower", std::move(create));
    // The body is added here because `operation` builds only what both operations have, and the
    // removal takes no body. The pointer from `if_object` is used unchecked, which holds because
    // `operation` always returns an object.
    create_operation.if_object()->emplace(
        "requestBody", Object{{"content", content(kJson, ref("CreateFollowerRequest"))}, {"required", true}});
    // There is no 415 or 422 here, as the removal describes no request body and no exchange check.
    // The caller is known from the token alone, so 404 means that this user has no follower.
    Object removal{
        {"200", text_answer("The follower was removed.", Retry::No)},
        {"400", error_answer("The request holds more than one Authorization header.", Retry::No)},
        {"401", text_answer(kToken, Retry::No)},
        {"404", error_answer("The caller has no follower.", Retry::No)},
    };
    // Built afresh, since the creation's map was moved into its own 503 answer.
    Object stopped_or_no_room = content(kJson, ref("ErrorResponse"));
    stopped_or_no_room.merge(content(kText, typed("string")));
    removal.emplace("503", answer("The server has stopped, or a creation of the same user is under way (its "
                                  "follower is removed by a retry); or it has no room for another connection (plain "
                                  "text; the connection is closed). Retry later.",
                                  Retry::Yes, std::move(stopped_or_no_room)));
    add_limit_answers(removal);
    Value remove = operation("delete-follower", std::move(removal));
    // Both operations sit under the single path `/followers`, told apart by method. Only
    // `licence_url` comes from the caller; the rest is fixed by the code and the market table, so
    // equal URLs give equal documents.
    return Object{
        {"openapi", "3.0.0"},
        {"info", Object{{"title", "Kestrelon Runtime Server"},
                        {"version", "0.0.1"},
                        {"license", Object{{"name", "Proprietary"}, {"url", licence_url}}}}},
        {"tags", Array{Object{{"name", "Follower"},
                              {"description", "Follower related operations such as adding / removing."}}}},
        {"paths", Object{{"/followers", Object{{"post", std::move(create_operation)}, {"delete", std::move(remove)}}}}},
        {"components",
         Object{{"schemas", schemas()},
                {"securitySchemes",
                 Object{{"BearerAuth",
                         Object{{"type", "http"}, {"scheme", "bearer"}, {"bearerFormat", "Bearer <access_token>"}}}}}}},
    };
}

}  // namespace kestrelon::server
