#pragma once

// The fixed pages of the server: the API documentation page (renders "/specs" in the browser, everything
// inline: no script, style or font from another origin), its OAuth receiver page, and the licence notice.

#include <string_view>

namespace kestrelon::server {

std::string_view docs_page();
std::string_view oauth_receiver_page();
std::string_view license_text();

}  // namespace kestrelon::server
