#include "platform/net/http/http_error.h"

#include <fmt/format.h>

namespace platform::net::http {

namespace {

// A text in double quotes with quotes, backslashes and control bytes escaped.
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string_view kind_name(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::Builder: return "Builder";
    case HttpErrorKind::Connect: return "Connect";
    case HttpErrorKind::Request: return "Request";
    case HttpErrorKind::Body: return "Body";
    case HttpErrorKind::BodyTimeout: return "BodyTimeout";
    case HttpErrorKind::Canceled: return "Canceled";
  }
  return "Request";
}

bool HttpError::may_have_been_sent() const {
  return kind_ != HttpErrorKind::Builder && kind_ != HttpErrorKind::Connect;
}

std::string HttpError::display() const {
  std::string text;
  switch (kind_) {
    case HttpErrorKind::Builder: text = "builder error"; break;
    case HttpErrorKind::Connect:
    case HttpErrorKind::Request: text = "error sending request"; break;
    case HttpErrorKind::Body:
    case HttpErrorKind::BodyTimeout: text = "request or response body error"; break;
    case HttpErrorKind::Canceled: return "operation was canceled";
  }
  if (!url_.empty()) {
    text += " for url (";
    text += url_;
    text += ')';
  }
  return text;
}

std::string HttpError::debug() const {
  return fmt::format("HttpError {{ kind: {}, url: {}, source: {} }}", kind_name(kind_), quoted(url_), quoted(source_));
}

}  // namespace platform::net::http
