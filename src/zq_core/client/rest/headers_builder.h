#pragma once

// What a headers builder is given on every attempt of a REST call, and the interface it offers.
//
// A headers builder holds an exchange's API key material and adds the exchange's headers (API key,
// signature, time stamp, content type ...) to each attempt's request. It is called afresh on every attempt,
// so every attempt carries a fresh time stamp and signature. It signs exactly the bytes that are sent: the
// URL (path and query) as it goes on the wire and the body text as it goes on the wire.
//
//     struct HeadersBuilderExample {
//         void build_headers(HeaderList& headers, const RequestToSign& request) const;
//     };
//
// `build_headers` may instead return `std::optional<std::string>`: a description of why no headers could
// be made (the call then fails without sending anything). Header names and values are checked by the
// client before anything is sent: a name that is no HTTP token, or a value with CR, LF or another control
// byte, fails the call with the request-build error and nothing is sent.

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/free_value.h"
#include "platform/net/http/method.h"

namespace zq_core::client::rest {

// The request method of one REST call: headers builders receive it on every attempt (several exchanges sign
// its text), and it names the method in the client's error messages. The transport's own enumeration.
using HttpMethod = platform::net::http::Method;

// One request header, in the order it is added.
struct HeaderField {
    std::string name;
    std::string value;
    friend bool operator==(const HeaderField&, const HeaderField&) = default;
};

using HeaderList = std::vector<HeaderField>;

// Additional input for a headers builder beside the payload (for example the OKX clients put the client's
// environment under "environment"). Passed through untouched.
using HeaderParams = platform::json::Value::Object;

// Everything a headers builder may sign; views into the call's own values, valid during the call.
struct RequestToSign {
    HttpMethod method = HttpMethod::Get;
    // The whole URL as sent, scheme and host included.
    std::string_view url;
    // The path of `url` as sent ("/" when empty), and its query without the "?" (empty when none).
    std::string_view path;
    std::string_view query;
    // The body as sent: empty for GET; the payload's compact JSON text otherwise (empty without a payload).
    std::string_view body;
    // The call's payload as compact JSON text, when the call has one. For GET it is not sent (the query
    // of `url` carries the parameters); for the other methods it equals `body`.
    std::optional<std::string_view> payload_json;
    // The call's extra parameters, when given.
    const HeaderParams* extra = nullptr;
};

template <class B>
concept HeadersBuilder = requires(const B& builder, HeaderList& headers, const RequestToSign& request) {
    builder.build_headers(headers, request);
}
&&(std::same_as<decltype(std::declval<const B&>().build_headers(std::declval<HeaderList&>(),
                                                                std::declval<const RequestToSign&>())),
                void> ||
   std::convertible_to<decltype(std::declval<const B&>().build_headers(std::declval<HeaderList&>(),
                                                                       std::declval<const RequestToSign&>())),
                       std::optional<std::string>>);

// The text signed by the exchanges that sign the request as sent after a timestamp (OKX, KuCoin): `timestamp` +
// method + path + ("?" + query when the sent address has one) + the body as sent.
std::string timestamped_request_text(std::string_view timestamp, const RequestToSign& request);

// The path and query of a URL as they appear in it (no decoding).
std::string_view url_path(std::string_view url);
std::string_view url_query(std::string_view url);

}  // namespace zq_core::client::rest
