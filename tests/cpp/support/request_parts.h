#pragma once

// Reading a recorded request the way the exchange stand-ins do: a header by name (letter case ignored), its path and
// route, the query of a target as a map (no decoding) or as it was sent, a query signed in its last parameter, and
// whether the time stamp a login or a signed request carries is fresh.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/free_value.h"
#include "support/https_stand_in.h"

namespace support {

// The value of the first header named `name` (any letter case), or "".
std::string header_of(const RecordedRequest& request, std::string_view name);
// The path of `target`: its part before the "?".
std::string path_of(std::string_view target);
// The request's method and path, "POST /v1/order": what a stand-in keys its answers and failures by when one path
// takes several methods.
std::string route_of(const RecordedRequest& request);
// The query of `target` as it was sent: its part after the "?", encoded, "" when it has none. The text a signature
// of the query is computed over.
std::string raw_query_of(std::string_view target);
// "a=1&b=2" after the "?" of `target`, as its (name, value) pairs in their order (no decoding); a pair without "="
// has an empty value.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view target);
// The same as name -> value (the last of a name given twice).
std::map<std::string, std::string> query_of(std::string_view target);
// The value of `name` in such a map, or "" when the query has none.
std::string query_value(const std::map<std::string, std::string>& query, std::string_view name);

// A query signed in its last parameter: the text signed (the query before "&<name>=") and the signature.
struct SignedQuery {
    std::string signed_text;
    std::string signature;
};
// The query of `target` signed in its last parameter `name` ("a=1&timestamp=2&signature=ab": "a=1&timestamp=2" and
// "ab"); none when `name` is not its last parameter or comes twice.
std::optional<SignedQuery> signed_query(std::string_view target, std::string_view name);

// The requests on `path` (the target's part before "?"); all of them for an empty path.
std::vector<RecordedRequest> requests_on(std::vector<RecordedRequest> requests, std::string_view path);

// Whether `digits` (a time since the epoch in `unit`s, written in decimal digits alone) lies within `window` of now,
// before or after: the check of a login's or a signed request's time stamp.
bool stamped_within(std::string_view digits, std::chrono::milliseconds unit, std::chrono::seconds window);
// Whether the query of `target` has the parameter `name` (a "timestamp") and it is such a time stamp.
bool query_stamped_within(std::string_view target, std::string_view name, std::chrono::milliseconds unit,
                          std::chrono::seconds window);

// A JSON answer with `body`; and one with the fixture at `relative` (a 500 naming it when it cannot be read).
ScriptedResponse json_answer(std::string body, unsigned status = 200);
ScriptedResponse fixture_answer(std::string_view relative);

// The text member `key` of a JSON object, or "" (absent, or not a text).
std::string json_text(const platform::json::Value& object, std::string_view key);
// The JSON value of `text`, or null when it does not read.
platform::json::Value json_of(std::string_view text);
// The JSON value of the fixture at `relative` (fixtures.h), or null.
platform::json::Value fixture_json(std::string_view relative);

// The first member of the object `sent` whose JSON type is not that member's in `documented` (an exchange's
// documented example of the body): "size: decimal where the documentation has integer"; "" when every member the
// two share agrees. The types: null, boolean, integer, decimal (a number written with a fraction or exponent), text,
// list, object. How a stand-in refuses what the exchange's documentation does not take.
std::string undocumented_member_type(const platform::json::Value& documented, const platform::json::Value& sent);

}  // namespace support
