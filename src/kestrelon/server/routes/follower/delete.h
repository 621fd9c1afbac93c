#pragma once

// Follower deletion: the caller's follower leaves the table and its forwarding ends; the orders and positions
// of its account stay as they are.

#include <expected>
#include <memory>
#include <string>

#include "kestrelon/server/auth.h"
#include "kestrelon/server/hub.h"

namespace kestrelon::server {

// "Follower with user_id <id> and email <email> was removed", or the 404 message "Failed to find follower with
// user_id <id> and email <email>".
Awaitable<std::expected<std::string, std::string>> delete_follower(std::shared_ptr<Hub> hub, User user);

}  // namespace kestrelon::server
