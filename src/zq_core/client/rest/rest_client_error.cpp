#include "zq_core/client/rest/rest_client_error.h"

namespace zq_core::client::rest {

namespace {

// Error("<message>", line: L, column: C), the JSON error's diagnostic form.
void write_json_error_debug(std::string& out, const platform::json::Error& error) {
    out.append("Error(");
    platform::text::write_debug(out, std::string_view(error.message()));
    out.append(", line: ");
    out.append(std::to_string(error.line()));
    out.append(", column: ");
    out.append(std::to_string(error.column()));
    out.push_back(')');
}

}  // namespace

std::string RestClientError::to_string() const {
    if (const auto* general = exchange()) {
        return "An error occurred while calling the exchange's rest API: " + general->message();
    }
    return "An error occurred while parsing the response from the exchange's rest API: " + serde()->display();
}

std::string RestClientError::debug() const {
    std::string out;
    if (const auto* general = exchange()) {
        out.append("Exchange(");
        platform::text::write_debug(out, *general);
    } else {
        out.append("SerDe(");
        write_json_error_debug(out, *serde());
    }
    out.push_back(')');
    return out;
}

domain::GeneralError RestClientError::source() const {
    if (const auto* general = exchange()) return *general;
    const platform::json::Error& error = *serde();
    return domain::GeneralError::wrap(error, error.display());
}

}  // namespace zq_core::client::rest
