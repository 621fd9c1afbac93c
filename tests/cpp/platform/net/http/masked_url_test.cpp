/*
 * Checks that masked_signature replaces the value of a signature or sign query parameter with ***,
 * and that an HttpError built from such a URL shows the masked form.
 */
#include "platform/net/http/masked_url.h"

#include <gtest/gtest.h>

#include "platform/net/http/http_error.h"

namespace platform::net::http {
namespace masked_url_test {
namespace {

TEST(MaskedUrl, SignatureValuesMaskedWhereverTheyStand) {
    // The name xsignature ends in signature, and design in sign, so a search for the bare text
    // would mask too much. An empty signature= still gains the ***.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://h/p?a=1&timestamp=2&signature=abc123", "https://h/p?a=1&timestamp=2&signature=***"},
        {"https://h/p?signature=abc&b=2", "https://h/p?signature=***&b=2"},
        {"https://h/p?xsignature=abc&signature=", "https://h/p?xsignature=abc&signature=***"},
        {"https://h/p?a=signature=abc", "https://h/p?a=signature=abc"},  // a value, not the parameter
        {"https://h/p", "https://h/p"},
        {"https://h/p?api_key=k&timestamp=2&sign=abc", "https://h/p?api_key=k&timestamp=2&sign=***"},
        {"https://h/p?design=x&sign=abc", "https://h/p?design=x&sign=***"},  // only the parameter itself
    };
    for (const auto& [url, masked] : cases) EXPECT_EQ(masked_signature(url), masked);
}

TEST(MaskedUrl, TransportErrorsNeverCarryTheSignature) {
    const HttpError error(HttpErrorKind::Request, "https://h/fapi/v1/order?timestamp=1&signature=0123abcd", "reset");
    EXPECT_EQ(error.url(), "https://h/fapi/v1/order?timestamp=1&signature=***");
    EXPECT_EQ(error.display(), "error sending request for url (https://h/fapi/v1/order?timestamp=1&signature=***)");
    // The debug form is checked only for the absence of the value, so its layout may change
    // without breaking this test.
    EXPECT_EQ(error.debug().find("0123abcd"), std::string::npos);
}

}  // namespace
}  // namespace masked_url_test
}  // namespace platform::net::http
