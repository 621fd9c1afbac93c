/*
 * Checks header names and values byte by byte before they are sent, reporting the first reason for
 * refusal.
 */
#include "platform/net/http/header.h"

namespace platform::net::http {

namespace {

// RFC 9110 token characters.
bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower. The neighbours stay out: '@' becomes '`', just
    // below 'a', and '[' becomes '{', just above 'z'.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~': return true;
        default: return false;
    }
}

// The parameter must be unsigned: as negative chars, bytes from 0x80 up would fail the comparison.
bool is_value_byte(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

}  // namespace

std::optional<std::string> header_refusal(std::string_view name, std::string_view value) {
    if (name.empty()) return "empty header name";
    for (unsigned char c : name) {
        if (!is_token_char(c)) return "invalid byte in header name";
    }
    for (unsigned char c : value) {
        if (!is_value_byte(c)) return "invalid byte in header value";
    }
    return std::nullopt;
}

}  // namespace platform::net::http
