#pragma once
// Request addresses for the exchange REST clients: a path, then key=value parameters in the order added, then
// an absolute "https" address on the exchange's host. The query text can be read out before the address is built,
// which is what clients that sign their queries sign.
//
// Keys and values are percent-encoded: every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so
// text from a strategy ("a&b=c") cannot add or override parameters. Values made only of those characters are
// written unchanged. The query read out (and signed) is exactly the text that is sent.

#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/display.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace zq_core::utils {

class UriQueryBuilder {
public:
    // Starts the address with the path (beginning with "/").
    explicit UriQueryBuilder(std::string_view path);

    // Appends "&" (except before the first pair), the encoded key, "=" and the encoded value.
    void add_param(std::string_view key, std::string_view value);
    // Appends the pair with each value encoded and the values joined by the literal `separator` ("ccy=BTC,ETH"),
    // for exchanges that take a list in one parameter. `separator` must be a reserved character such as ",".
    void add_list_param(std::string_view key, std::span<const std::string> values, char separator);
    // Any other value is written by its display form (numbers, enumerations with a display text).
    template <class T>
    requires(!std::convertible_to<const T&, std::string_view> &&
             platform::text::HasDisplay<T>) void add_param(std::string_view key, const T& value) {
        add_param(key, std::string_view(platform::text::display(value)));
    }

    // Everything after "?" written so far, possibly empty.
    std::string_view query() const noexcept;

    // "https://" + host + path, followed by "?" and the query when `with_query` is set and the query is not
    // empty. Fails with "Unable build authority for url" for a host that is not a valid authority (host with
    // an optional port) and "Unable create PathAndQuery from UriQueryBuilder" for a path that is not a valid
    // URI path.
    std::expected<std::string, domain::GeneralError> build(std::string_view host, bool with_query) &&;

private:
    std::string buffer_;           // path, "?", pairs
    std::size_t query_start_ = 0;  // offset of the first byte after "?"
};

// Appends `text` percent-encoded (every byte outside A-Z a-z 0-9 - . _ ~ as %XX) to `out`.
void append_percent_encoded(std::string& out, std::string_view text);

// The names under which a signed query carries its time stamp and its signature (Zoomex's "sign").
struct QuerySignature {
    std::string_view timestamp = "timestamp";
    std::string_view signature = "signature";
};

// The address of a query signed in itself, every exchange's that signs so (Binance's, Zoomex's): with
// `with_timestamp`, puts "timestamp" = now_millis() into `params` (replacing an existing entry; it keeps its sorted
// place), writes every entry in key order, and with `sign` appends "signature" = lower-case hex HMAC-SHA256 of the
// query written so far (keys and values percent-encoded, as sent) under `key`; `names` names the two otherwise. A
// query signed in a header, whose client holds no such key, takes its time stamp from `stamped_query`
// (zq_core/client/rest/request_address.h).
std::expected<std::string, domain::GeneralError> build_signed_uri(std::string_view host, std::string_view path,
                                                                  std::map<std::string, std::string>& params,
                                                                  const HmacSha256Key& key, bool sign,
                                                                  bool with_timestamp, QuerySignature names = {});

// As build_signed_uri, with the timestamp given (so the result can be checked against known signatures).
std::expected<std::string, domain::GeneralError> build_signed_uri_at(
    std::string_view host, std::string_view path, std::map<std::string, std::string>& params, const HmacSha256Key& key,
    bool sign, bool with_timestamp, std::uint64_t timestamp_millis, QuerySignature names = {});

// Lower-case hex HMAC-SHA256 of `message` under the key made from `key` (64 characters), for one-off signatures.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

}  // namespace zq_core::utils
