#pragma once

// The errors of the management messages' protobuf form. Light: no protobuf header.
//
// A decode error is a description ("invalid varint", "buffer underflow", ...) and the (message, field) pairs
// of the fields it happened in, innermost first:
//     "failed to decode Protobuf message: Secret.id: SecretWithValue.secret: invalid string value: ..."

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zqapi_management {

class DecodeError {
public:
    explicit DecodeError(std::string description) : description_(std::move(description)) {}

    // Adds the pair of the field the error travelled out of.
    void push_context(std::string_view message, std::string_view field) {
        context_.emplace_back(std::string(message), std::string(field));
    }

    const std::string& description() const { return description_; }
    const std::vector<std::pair<std::string, std::string>>& context() const { return context_; }
    std::string display() const;

    friend bool operator==(const DecodeError&, const DecodeError&) = default;

private:
    std::string description_;
    std::vector<std::pair<std::string, std::string>> context_;
};

// Encoding into a buffer with less free room than the encoded length.
struct EncodeError {
    std::size_t required = 0;
    std::size_t remaining = 0;
    std::string display() const;
};

}  // namespace zqapi_management
