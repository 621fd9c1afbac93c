/*
 * Builds the record of a list element that could not be read, and answers what it was called and
 * what was wrong with it.
 */
#include "platform/json/partial_list.h"

namespace platform::json {

// An absent member and an empty string both give "", as do -5 and 0.5.
std::string UnreadElement::text_member(std::string_view key) const {
    const Value* found = element.find(key);
    if (found == nullptr) return {};
    if (const std::string* text = found->if_string()) return *text;
    // An id the exchange sends as a whole number (Gate.io's order ids).
    if (const Number* number = found->if_number(); number != nullptr && number->is_u64()) {
        return std::to_string(number->as_u64());
    }
    return {};
}

std::string UnreadElement::reason() const {
    const std::string& message = error.message();
    if (member.empty() || message.find("`" + member + "`") != std::string::npos) return message;
    return "`" + member + "`: " + message;
}

namespace detail {

UnreadElement unread_element(std::size_t index, ValueRef element, Error error) {
    UnreadElement unread{index, {}, std::move(error), Value::from(element)};
    if (element.is_object()) {
        for (ValueRef member : element) {
            // An error that lies in no single member, such as a missing field, leaves the member
            // name empty.
            if (unread.error.lies_within(member)) {
                unread.member = std::string(member.key());
                break;
            }
        }
    }
    return unread;
}

}  // namespace detail

}  // namespace platform::json
