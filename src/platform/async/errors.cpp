/*
 * Renders the two broadcast receive errors as display and debug text chosen by kind, where only
 * the lagged forms carry the skipped count.
 */
#include "platform/async/errors.h"

#include <fmt/format.h>

namespace platform::async {

std::string RecvError::display() const {
    return kind == Kind::Closed ? std::string("channel closed") : fmt::format("channel lagged by {}", skipped);
}

std::string RecvError::debug() const {
    return kind == Kind::Closed ? std::string("Closed") : fmt::format("Lagged({})", skipped);
}

std::string TryRecvError::display() const {
    switch (kind) {
        case Kind::Empty: return "channel empty";
        case Kind::Closed: return "channel closed";
        case Kind::Lagged: return fmt::format("channel lagged by {}", skipped);
    }
    // Reached only when kind holds no named enumerator; a new one needs its own case here or it
    // displays as empty text.
    return {};
}

std::string TryRecvError::debug() const {
    switch (kind) {
        case Kind::Empty: return "Empty";
        case Kind::Closed: return "Closed";
        case Kind::Lagged: return fmt::format("Lagged({})", skipped);
    }
    return {};
}

}  // namespace platform::async
