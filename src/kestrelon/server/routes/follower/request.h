#pragma once

// The body of a follower creation: the caller's exchange secret, the copy trade joined and the follower's own
// settings. Read only, with the API's lenient readers and failure texts (lenient_json.h).

#include <string>

#include "kestrelon/server/follower_params.h"
#include "kestrelon/server/lenient_json.h"

namespace kestrelon::server {

struct CreateFollowerRequest {
    std::string secret_id;
    std::string copy_trade_id;
    Params parameters;
};

lenient::Read<Params> read_params(platform::json::ValueRef value);
lenient::Read<CreateFollowerRequest> read_create_follower_request(platform::json::ValueRef value);

}  // namespace kestrelon::server
