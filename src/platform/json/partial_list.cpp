#include "platform/json/partial_list.h"

namespace platform::json {

std::string UnreadElement::text_member(std::string_view key) const {
    const Value* found = element.find(key);
    const std::string* text = found != nullptr ? found->if_string() : nullptr;
    return text != nullptr ? *text : std::string();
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
