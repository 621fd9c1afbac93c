#pragma once

// The OpenAPI document of the follower API, written from one description in code: the two operations on
// "/followers" with every status each may answer (what it means, and whether a client may try again), their
// component schemas, the "BearerAuth" scheme and the "Follower" tag.

#include <string>

#include "platform/json/free_value.h"

namespace kestrelon::server {

// The document, with `licence_url` as its licence's URL.
platform::json::Value openapi_document(const std::string& licence_url);

}  // namespace kestrelon::server
