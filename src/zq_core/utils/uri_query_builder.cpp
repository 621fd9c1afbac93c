/*
 * Builds https request addresses, optionally signed in the query. The path, "?" and encoded pairs
 * grow in one buffer, whose tail can be read as the query at any time; path and host are checked
 * only when the address is built. Signing works on that same buffer: the timestamp goes into the
 * parameters first, the pairs are written, their text is signed, and the signature is appended
 * last.
 */
#include "zq_core/utils/uri_query_builder.h"

#include <array>
#include <charconv>

#include "zq_core/utils/time.h"

namespace zq_core::utils {

namespace {

constexpr char hex_upper[] = "0123456789ABCDEF";

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_unreserved(char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool is_sub_delim(char c) {
    return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
           c == ';' || c == '=';
}

// An absolute path: "/" then path characters, percent escapes complete.
bool valid_path(std::string_view path) {
    // A "?" or "#" in the path is refused below, so the "?" added by the constructor stays the one
    // that starts the query.
    if (path.empty() || path.front() != '/') return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '%') {
            // Both digits must lie inside the path: "/a%2" fails because i + 2 equals the size 4,
            // while "/a%2F" passes.
            if (i + 2 >= path.size() || !is_hex(path[i + 1]) || !is_hex(path[i + 2])) return false;
            i += 2;
        } else if (!(is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@' || c == '/')) {
            return false;
        }
    }
    return true;
}

// A host name or IPv4 address, or a bracketed IPv6 literal, with an optional numeric port. No user
// information: an "@" would let the text before it pass for a host.
bool valid_authority(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        // A close at 1 means empty brackets, "[]".
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : host.substr(1, close - 1)) {
            if (!(is_hex(c) || c == ':' || c == '.')) return false;
        }
        const auto rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else {
        // Splitting at the first colon also refuses an IPv6 address without brackets: "fe80::1"
        // leaves ":1" as the port, which is no number.
        const auto colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            // A colon with nothing after it must fail here, since an empty port further down means
            // that none was given.
            if (port.empty()) return false;
        }
        if (host.empty()) return false;
        for (char c : host) {
            if (!is_unreserved(c)) return false;
        }
    }
    if (!port.empty()) {
        std::uint16_t number = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // Parsing into 16 bits refuses 65536 as out of range, and the end check refuses trailing
        // text such as "443x".
        if (ec != std::errc{} || end != port.data() + port.size()) return false;
    }
    return true;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view text) {
    for (char c : text) {
        if (is_unreserved(c)) {
            out.push_back(c);
        } else {
            // Where char is signed, a byte above 0x7F is negative and would index outside the
            // digit table. As unsigned, 0xC3 gives digits 12 and 3, "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex_upper[byte >> 4]);
            out.push_back(hex_upper[byte & 0x0F]);
        }
    }
}

UriQueryBuilder::UriQueryBuilder(std::string_view path) {
    buffer_.reserve(1024);
    buffer_.append(path);
    buffer_.push_back('?');
    // For "/api" this is 5, one past the "?"; build takes the 4 characters before the "?" as the
    // path.
    query_start_ = buffer_.size();
}

void UriQueryBuilder::add_param(std::string_view key, std::string_view value) {
    // Even an empty key and value write "=", so the buffer is longer than this offset once a pair
    // is in.
    if (buffer_.size() > query_start_) buffer_.push_back('&');
    append_percent_encoded(buffer_, key);
    buffer_.push_back('=');
    append_percent_encoded(buffer_, value);
}

void UriQueryBuilder::add_list_param(std::string_view key, std::span<const std::string> values, char separator) {
    if (buffer_.size() > query_start_) buffer_.push_back('&');
    append_percent_encoded(buffer_, key);
    buffer_.push_back('=');
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator stays literal while a comma inside a value becomes %2C, so the two remain
        // distinct. An empty list still writes "key=".
        if (i > 0) buffer_.push_back(separator);
        append_percent_encoded(buffer_, values[i]);
    }
}

// The view points into the buffer, so adding another parameter can invalidate it.
std::string_view UriQueryBuilder::query() const noexcept { return std::string_view(buffer_).substr(query_start_); }

std::expected<std::string, domain::GeneralError> UriQueryBuilder::build(std::string_view host, bool with_query) && {
    const std::string_view path = std::string_view(buffer_).substr(0, query_start_ - 1);
    if (!valid_path(path)) {
        return std::unexpected(domain::GeneralError("Unable create PathAndQuery from UriQueryBuilder"));
    }
    if (!valid_authority(host)) return std::unexpected(domain::GeneralError("Unable build authority for url"));
    std::string uri;
    uri.reserve(8 + host.size() + buffer_.size());
    uri.append("https://");
    uri.append(host);
    // Without a query only the path is appended, which drops the trailing "?" held in the buffer.
    if (with_query && buffer_.size() > query_start_) {
        uri.append(buffer_);
    } else {
        uri.append(path);
    }
    return uri;
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
    return HmacSha256Key(key).sign_hex(message);
}

std::expected<std::string, domain::GeneralError> build_signed_uri_at(
    std::string_view host, std::string_view path, std::map<std::string, std::string>& params, const HmacSha256Key& key,
    bool sign, bool with_timestamp, std::uint64_t timestamp_millis, QuerySignature names) {
    // This changes the caller's map, so a map used again gets a fresh stamp instead of a stale
    // one. Doing it before the pairs are written puts the stamp under the signature.
    if (with_timestamp) params.insert_or_assign(std::string(names.timestamp), std::to_string(timestamp_millis));
    UriQueryBuilder builder(path);
    // Inside this loop `key` is the parameter's name and hides the HMAC key, which is visible
    // again below.
    for (const auto& [key, value] : params) builder.add_param(key, value);
    if (sign) {
        // Signed before the signature pair is added, as the signature cannot cover itself. Hex
        // digits need no encoding, so it is sent as computed.
        const std::string signature = key.sign_hex(builder.query());
        builder.add_param(names.signature, signature);
    }
    return std::move(builder).build(host, true);
}

std::expected<std::string, domain::GeneralError> build_signed_uri(std::string_view host, std::string_view path,
                                                                  std::map<std::string, std::string>& params,
                                                                  const HmacSha256Key& key, bool sign,
                                                                  bool with_timestamp, QuerySignature names) {
    // The clock is read even when no timestamp is wanted, and the value is then ignored.
    return build_signed_uri_at(host, path, params, key, sign, with_timestamp, now_millis(), names);
}

}  // namespace zq_core::utils
