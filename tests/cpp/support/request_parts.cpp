#include "support/request_parts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "platform/json/json.h"
#include "support/fixtures.h"

namespace support {

std::string header_of(const RecordedRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers) {
        // The sizes are compared first because `std::equal` is given no end for `name` and would
        // read past a shorter one.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                // `std::tolower` is undefined for a negative `char`, hence the casts.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

std::string path_of(std::string_view target) { return std::string(target.substr(0, target.find('?'))); }

std::string route_of(const RecordedRequest& request) { return request.method + " " + path_of(request.target); }

bool stamped_within(std::string_view digits, std::chrono::milliseconds unit, std::chrono::seconds window) {
    std::int64_t stamp = 0;
    // At most 15 digits always fit an `int64_t`, and the digit check also stops a "-", which
    // `from_chars` would accept.
    if (digits.empty() || digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        std::from_chars(digits.data(), digits.data() + digits.size(), stamp).ec != std::errc{}) {
        return false;
    }
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // Both divisions drop the remainder. With a unit of 1000 ms and a window of 5 s, a clock at
    // 1700000000999 ms gives `now` 1700000000 and `allowed` 5, so 1699999995 to 1700000005 pass,
    // both ends included. A window shorter than the unit leaves only the current unit.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch) / unit;
    const std::int64_t allowed = std::chrono::milliseconds(window) / unit;
    return stamp >= now - allowed && stamp <= now + allowed;
}

std::string raw_query_of(std::string_view target) {
    const auto mark = target.find('?');
    return mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
}

std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view target) {
    std::vector<std::pair<std::string, std::string>> out;
    // `query` and `pair` are views into `raw`, so it must outlive the loop.
    const std::string raw = raw_query_of(target);
    std::string_view query = raw;
    while (!query.empty()) {
        const auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        // Only the first "=" splits, so "sig=ab==" keeps "ab==" as its value.
        out.emplace_back(pair.substr(0, eq), eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        // After a trailing "&" nothing remains and the loop ends without an empty pair, whereas
        // "a=1&&b=2" yields one with an empty name in the middle.
        query.remove_prefix(amp + 1);
    }
    return out;
}

std::map<std::string, std::string> query_of(std::string_view target) {
    std::map<std::string, std::string> out;
    for (auto& [name, value] : query_pairs(target)) out[std::move(name)] = std::move(value);
    return out;
}

std::string query_value(const std::map<std::string, std::string>& query, std::string_view name) {
    const auto found = query.find(std::string(name));
    return found == query.end() ? std::string() : found->second;
}

std::optional<SignedQuery> signed_query(std::string_view target, std::string_view name) {
    const std::string query = raw_query_of(target);
    // The leading "&" keeps a name that merely ends in `name` from matching, and means that at
    // least one "&" must precede the signature: "sig=x" alone gives none.
    const std::string mark = "&" + std::string(name) + "=";
    const auto at = query.rfind(mark);
    // For `name` "sig", "a=1&sig=x&b=2" fails the second test, "a=1&sig=x&sig=y" the third (first
    // match at 3, last at 9), and "sig=x&a=1&sig=y" the fourth, since its first "sig" has no "&"
    // before it.
    if (at == std::string::npos || query.find('&', at + 1) != std::string::npos || query.find(mark) != at ||
        query.starts_with(mark.substr(1))) {
        return std::nullopt;
    }
    return SignedQuery{query.substr(0, at), query.substr(at + mark.size())};
}

bool query_stamped_within(std::string_view target, std::string_view name, std::chrono::milliseconds unit,
                          std::chrono::seconds window) {
    const auto query = query_of(target);
    const auto found = query.find(std::string(name));
    return found != query.end() && stamped_within(found->second, unit, window);
}

std::vector<RecordedRequest> requests_on(std::vector<RecordedRequest> requests, std::string_view path) {
    if (path.empty()) return requests;
    std::erase_if(requests, [&](const RecordedRequest& r) { return path_of(r.target) != path; });
    return requests;
}

ScriptedResponse json_answer(std::string body, unsigned status) {
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = std::move(body);
    return response;
}

ScriptedResponse fixture_answer(std::string_view relative) {
    auto body = read_fixture(relative);
    return body ? json_answer(std::move(*body)) : json_answer("fixture missing: " + std::string(relative), 500);
}

std::string json_text(const platform::json::Value& object, std::string_view key) {
    const platform::json::Value* found = object.find(key);
    if (found == nullptr) return {};
    if (const auto* text = found->if_string()) return *text;
    return {};
}

// Text that fails to parse and the literal "null" give the same result, so a caller cannot tell
// them apart.
platform::json::Value json_of(std::string_view text) {
    auto value = platform::json::from_str<platform::json::Value>(text);
    return value ? std::move(*value) : platform::json::Value();
}

platform::json::Value fixture_json(std::string_view relative) {
    const auto text = read_fixture(relative);
    return text ? json_of(*text) : platform::json::Value();
}

namespace {

std::string_view json_type(const platform::json::Value& value) {
    if (value.is_null()) return "null";
    if (value.is_bool()) return "boolean";
    if (const auto* number = value.if_number()) return number->is_f64() ? "decimal" : "integer";
    if (value.is_string()) return "text";
    if (value.is_array()) return "list";
    return "object";
}

}  // namespace

std::string undocumented_member_type(const platform::json::Value& documented, const platform::json::Value& sent) {
    const auto* example = documented.if_object();
    const auto* body = sent.if_object();
    // This text is not empty, so a caller that tests for "" also refuses a body that is no object.
    if (example == nullptr || body == nullptr) return "the body or the documented example is no JSON object";
    for (const auto& [key, value] : *body) {
        const auto found = example->find(key);
        // A member the example lacks is passed over, and only the outer type is compared: the
        // contents of nested lists and objects are not looked at.
        if (found == example->end() || json_type(found->second) == json_type(value)) continue;
        return key + ": " + std::string(json_type(value)) + " where the documentation has " +
               std::string(json_type(found->second));
    }
    return {};
}

}  // namespace support
