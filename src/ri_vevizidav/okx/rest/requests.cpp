#include "ri_vevizidav/okx/rest/requests.h"

namespace ri_vevizidav::okx {

GeneralError parse_failure(std::string_view prefix, std::string_view what) {
    // The reader's text is already cut (reader_error_text); the whole of it is kept.
    return zq_core::client::rest::parse_failure_text(prefix, what, zq_core::client::rest::ReasonCut::Whole);
}

GeneralError parse_failure(std::string_view prefix, const platform::json::Error& error) {
    return parse_failure(prefix, reader_error_text(error));
}

}  // namespace ri_vevizidav::okx
