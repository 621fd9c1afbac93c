#include "zqapi_management/decode_error.h"

namespace zqapi_management {

std::string DecodeError::display() const {
    std::string out = "failed to decode Protobuf message: ";
    for (const auto& [message, field] : context_) {
        out += message;
        out += '.';
        out += field;
        out += ": ";
    }
    out += description_;
    return out;
}

std::string EncodeError::display() const {
    return "failed to encode Protobuf message; insufficient buffer capacity (required: " + std::to_string(required) +
           ", remaining: " + std::to_string(remaining) + ")";
}

}  // namespace zqapi_management
