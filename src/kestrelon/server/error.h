#pragma once

// The body of every error answer of the follower operations: {"message": "<text>"}.

#include <string>

namespace kestrelon::server {

struct ErrorResponse {
    std::string message;

    [[nodiscard]] std::string to_json() const;
};

}  // namespace kestrelon::server
