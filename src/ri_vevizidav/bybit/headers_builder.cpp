/*
 * Turns a request into the headers Bybit expects; the ApiType decides between the signed set, a
 * form content type and the referer alone. build_headers only reads the clock and hands over to
 * build_headers_at, which writes the numbers as text, joins the signing text and calls sign. The
 * methods are const and append to the caller's list, leaving entries already there in place.
 */
#include "ri_vevizidav/bybit/headers_builder.h"

#include <array>
#include <charconv>

#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit {

using zq_core::client::rest::HeaderField;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;

HeadersBuilderBybit::HeadersBuilderBybit(ApiType api_type, std::string api_key, std::string api_secret,
                                         std::uint64_t recv_window)
    : api_type_(api_type),
      api_key_(std::move(api_key)),
      recv_window_(recv_window),
      rkey_(zq_core::utils::signing_key(api_secret)) {}

std::string HeadersBuilderBybit::sign(std::string_view text) const { return rkey_.sign_hex(text); }

namespace {

std::string decimal(std::uint64_t value) {
    // Twenty characters hold the largest 64-bit value, 18446744073709551615, so to_chars can't run
    // out of room and ec needs no check.
    std::array<char, 20> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

// The "Referer" entry of the extra parameters (the broker code), when it holds text.
std::string referer_of(const RequestToSign& request) {
    // A missing map, a missing key and a value that isn't a string all end as empty text, not as
    // an error.
    if (request.extra == nullptr) return {};
    const auto found = request.extra->find("Referer");
    if (found == request.extra->end()) return {};
    const std::string* text = found->second.if_string();
    return text != nullptr ? *text : std::string{};
}

bool is_signed(ApiType api_type) {
    switch (api_type) {
        case ApiType::V3:
        case ApiType::V5:
        case ApiType::SpotV5:
        case ApiType::LinearV5:
        case ApiType::InverseV5:
        case ApiType::OptionV5: return true;
        // An ApiType not listed above goes out without authentication headers, so a new signed
        // market must be added to the list.
        default: return false;
    }
}

}  // namespace

void HeadersBuilderBybit::build_headers(HeaderList& headers, const RequestToSign& request) const {
    build_headers_at(headers, request, zq_core::utils::now_millis());
}

void HeadersBuilderBybit::build_headers_at(HeaderList& headers, const RequestToSign& request,
                                           std::uint64_t timestamp_millis) const {
    std::string referer = referer_of(request);
    if (is_signed(api_type_)) {
        // The same two strings go into the signing text and into the headers, which keeps what is
        // signed equal to what is sent.
        const std::string timestamp = decimal(timestamp_millis);
        const std::string window = decimal(recv_window_);
        const bool query_signed = request.method == HttpMethod::Get || request.method == HttpMethod::Delete;
        const std::string_view payload = query_signed ? request.query : request.body;

        std::string signing_text;
        signing_text.reserve(timestamp.size() + api_key_.size() + window.size() + payload.size());
        // There are no separators, so the order matters: timestamp 1000, key "abc", window 5000
        // and query "a=1" give "1000abc5000a=1".
        signing_text.append(timestamp).append(api_key_).append(window).append(payload);

        headers.push_back(HeaderField{"X-BAPI-SIGN", sign(signing_text)});
        headers.push_back(HeaderField{"X-BAPI-API-KEY", api_key_});
        headers.push_back(HeaderField{"X-BAPI-TIMESTAMP", timestamp});
        headers.push_back(HeaderField{"X-BAPI-RECV-WINDOW", window});
        headers.push_back(HeaderField{"Content-Type", "application/json"});
    } else if (api_type_ != ApiType::Spot && request.method != HttpMethod::Get) {
        // Unsigned markets other than Spot get this for every method but GET; an unsigned GET
        // carries no content type.
        headers.push_back(HeaderField{"Content-Type", "application/x-www-form-urlencoded"});
    }
    // Added on every path, with an empty value when no referer was given.
    headers.push_back(HeaderField{"Referer", std::move(referer)});
}

}  // namespace ri_vevizidav::bybit
