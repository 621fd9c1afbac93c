/*
 * Asks the hub to remove the caller's follower and turns its three outcomes into an answer text or
 * a refusal with a status.
 */
#include "kestrelon/server/routes/follower/delete.h"

namespace kestrelon::server {

Awaitable<std::expected<std::string, FollowerFailure>> delete_follower(std::shared_ptr<Hub> hub, User user) {
    const std::string who = "user_id " + user.id + " and email " + user.email;
    switch (co_await hub->remove(user)) {
        case Hub::Removal::Removed: co_return "Follower with " + who + " was removed";
        case Hub::Removal::BeingCreated:
            co_return std::unexpected(FollowerFailure{kServerFull, Hub::being_created_text(user.id)});
        // Leaves the switch for the 404 below, which ends the coroutine here.
        case Hub::Removal::None: break;
    }
    co_return std::unexpected(FollowerFailure{404, "Failed to find follower with " + who});
}

}  // namespace kestrelon::server
