#include "kestrelon/server/routes/follower/delete.h"

namespace kestrelon::server {

Awaitable<std::expected<std::string, std::string>> delete_follower(std::shared_ptr<Hub> hub, User user) {
    const std::string who = "user_id " + user.id + " and email " + user.email;
    if (!co_await hub->remove(user)) co_return std::unexpected("Failed to find follower with " + who);
    co_return "Follower with " + who + " was removed";
}

}  // namespace kestrelon::server
