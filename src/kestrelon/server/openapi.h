#pragma once

// The OpenAPI document of the follower API, written from one description in code: the two operations on
// "/followers", their component schemas, the "BearerAuth" scheme and the "Follower" tag.

#include <string>

#include "platform/json/free_value.h"

namespace kestrelon::server {

// The document; its licence URL is `host` + "/license".
platform::json::Value openapi_document(const std::string& host);

}  // namespace kestrelon::server
