#pragma once

// A general error: either a message alone ("Invalid symbol: BTC") or a wrapped error of any type (an
// ExchangeError, a stream error) kept whole, so callers can still look at its type, message and code.
// It may also have a chain of causes: the plain (display) text is the outermost message alone; the detailed
// text adds a blank line, "Caused by:" and each cause's text on a line of its own.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::domain {

class GeneralError {
public:
    GeneralError() = default;

    // A text error: the message alone.
    explicit GeneralError(std::string message) : message_(std::move(message)) {}

    // Wraps an error value; `display_text` is its display form (kept so the error shows as the inner one).
    template <class E>
    static GeneralError wrap(E error, std::string display_text) {
        GeneralError out(std::move(display_text));
        out.payload_type_ = &typeid(std::decay_t<E>);
        out.payload_ = std::make_shared<const std::decay_t<E>>(std::move(error));
        return out;
    }

    // A new error whose message is `context` and whose first cause is this error.
    GeneralError context(std::string context) const& {
        GeneralError out(std::move(context));
        out.source_ = std::make_shared<const GeneralError>(*this);
        return out;
    }

    // This error with `cause` as its first cause, in place of any it had.
    GeneralError caused_by(GeneralError cause) && {
        source_ = std::make_shared<const GeneralError>(std::move(cause));
        return std::move(*this);
    }

    // The display form: the outermost message only.
    const std::string& message() const { return message_; }
    const std::string& to_string() const { return message_; }

    // The detailed form: the message, then "\n\nCaused by:" and each cause on its own line.
    std::string detailed() const {
        std::string out = message_;
        if (!source_) return out;
        out.append("\n\nCaused by:");
        for (const GeneralError* cause = source_.get(); cause != nullptr; cause = cause->source_.get()) {
            out.append("\n    ");
            out.append(cause->message_);
        }
        return out;
    }

    // The wrapped error value, when this error (not a cause) wraps one of type E.
    template <class E>
    const E* get_if() const {
        if (payload_ && payload_type_ != nullptr && *payload_type_ == typeid(E)) {
            return static_cast<const E*>(payload_.get());
        }
        return nullptr;
    }

    // The wrapped error of type E, searched along the chain of causes (outermost first).
    template <class E>
    const E* find() const {
        for (const GeneralError* e = this; e != nullptr; e = e->source_.get()) {
            if (const E* found = e->get_if<E>()) return found;
        }
        return nullptr;
    }

    const GeneralError* source() const { return source_.get(); }

    // Errors compare by their texts along the chain.
    friend bool operator==(const GeneralError& a, const GeneralError& b) { return a.detailed() == b.detailed(); }

private:
    std::string message_;
    const std::type_info* payload_type_ = nullptr;
    std::shared_ptr<const void> payload_;
    std::shared_ptr<const GeneralError> source_;
};

}  // namespace zq_core::domain

template <>
struct platform::text::Display<zq_core::domain::GeneralError> {
    static void write(std::string& out, const zq_core::domain::GeneralError& e) { out.append(e.message()); }
};

// The debug form is the detailed text, with the chain of causes.
template <>
struct platform::text::Debug<zq_core::domain::GeneralError> {
    static void write(std::string& out, const zq_core::domain::GeneralError& e) { out.append(e.detailed()); }
};
