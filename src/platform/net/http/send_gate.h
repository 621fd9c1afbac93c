#pragma once

// Settles, once and for all, the race between a request going out and its sender giving up on it (a deadline):
// the transport opens the gate just before the request's bytes leave on an established connection, and a sender
// that abandons the send withdraws it. Whichever comes first wins, so a sender that withdrew in time knows the
// request never reached the peer and never will, and one that came too late knows it may have.
//
//     auto gate = std::make_shared<SendGate>();
//     request.gate = gate;                  // the transport calls gate->open() before each send
//     ... the deadline passes ...
//     if (!gate->withdraw()) { /* the request may have been sent */ }

#include <atomic>
#include <cstdint>

namespace platform::net::http {

class SendGate {
public:
    // Before the request goes out (again): true unless the sender withdrew first, in which case nothing is sent.
    bool open() {
        std::uint8_t expected = closed;
        return state_.compare_exchange_strong(expected, opened) || expected == opened;
    }

    // The sender gives up: true when nothing was sent and nothing will be; false once the request may have left.
    bool withdraw() {
        std::uint8_t expected = closed;
        return state_.compare_exchange_strong(expected, withdrawn) || expected == withdrawn;
    }

private:
    static constexpr std::uint8_t closed = 0;
    static constexpr std::uint8_t opened = 1;
    static constexpr std::uint8_t withdrawn = 2;
    std::atomic<std::uint8_t> state_{closed};
};

}  // namespace platform::net::http
