#pragma once

// Follower deletion: the caller's follower leaves the table and its forwarding ends; the orders and positions
// of its account stay as they are.

#include <expected>
#include <memory>
#include <string>

#include "kestrelon/server/auth.h"
#include "kestrelon/server/hub.h"
#include "kestrelon/server/routes/follower/create.h"

namespace kestrelon::server {

// "Follower with user_id <id> and email <email> was removed"; or 404 "Failed to find follower with user_id <id>
// and email <email>"; or, while a creation of the user is under way, 503 "A follower with id <id> is being
// created: try again later" (the follower it makes is deleted by a retry).
Awaitable<std::expected<std::string, FollowerFailure>> delete_follower(std::shared_ptr<Hub> hub, User user);

}  // namespace kestrelon::server
