/*
 * Two of the edits parse the text, walk to the container that holds the named member, change it
 * there and render the whole tree again. The third works on the raw text and needs no valid JSON.
 */
#include "support/json_edit.h"

#include <gtest/gtest.h>

#include <charconv>

#include "platform/json/json.h"

namespace support {

namespace json = platform::json;

namespace {

// The value at `path` without its last step, and that step; none when the way is not there.
json::Value* parent_of(json::Value& root, std::initializer_list<std::string_view> path) {
    // For {"results", "0", "price"} this goes through "results" to array element 0 and returns
    // that element, leaving "price" to the caller. The path must not be empty, and the pointer is
    // good for as long as `root` is left unchanged.
    json::Value* at = &root;
    for (auto step = path.begin(); step + 1 < path.end(); ++step) {
        if (auto* object = at->if_object()) {
            const auto found = object->find(*step);
            if (found == object->end()) return nullptr;
            at = &found->second;
        } else if (auto* array = at->if_array()) {
            std::size_t index = 0;
            const auto [end, error] = std::from_chars(step->data(), step->data() + step->size(), index);
            // A step that does not start with a number, or lies past the end of the array, means
            // the way is not there.
            if (error != std::errc() || index >= array->size()) return nullptr;
            at = &(*array)[index];
        } else {
            return nullptr;
        }
    }
    return at;
}

template <class Edit>
std::string edited(std::string_view text, std::initializer_list<std::string_view> path, Edit edit) {
    auto root = json::from_str<json::Value>(text);
    // The empty path is ruled out here, before `parent_of` and the access to the last step rely on
    // there being one.
    if (!root || path.size() == 0) return std::string(text);
    json::Value* parent = parent_of(*root, path);
    if (parent == nullptr) return std::string(text);
    edit(*parent, *(path.end() - 1));
    return json::to_string(*root);
}

}  // namespace

std::string without_member(std::string_view text, std::initializer_list<std::string_view> path) {
    return edited(text, path, [](json::Value& parent, std::string_view key) {
        if (auto* object = parent.if_object()) {
            const auto found = object->find(key);
            if (found != object->end()) object->erase(found);
        }
    });
}

std::string with_member(std::string_view text, std::initializer_list<std::string_view> path, std::string_view value) {
    auto replacement = json::from_str<json::Value>(value);
    if (!replacement) return std::string(text);
    return edited(text, path, [&](json::Value& parent, std::string_view key) {
        // `edited` calls this at most once, so the replacement may be moved out. A parent that is
        // an array is left as it is.
        if (auto* object = parent.if_object()) object->insert_or_assign(std::string(key), std::move(*replacement));
    });
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the text to edit has no " << from << ": " << text.substr(0, 200);
        return text;
    }
    return text.replace(at, from.size(), to);
}

}  // namespace support
