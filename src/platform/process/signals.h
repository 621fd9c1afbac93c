#pragma once

// The signals a process is sent from outside (Ctrl-C's SIGINT, SIGTERM, SIGHUP, ...) are the business of the
// thread that runs Python: the kernel gives such a signal to any thread that does not block it, and one that lands
// on a thread of ours only marks it for Python, whose loop may then sleep on without seeing it (an asyncio loop
// waiting on its timers). So every thread we start blocks them: it is started inside a `SignalsLeftToCaller`,
// and inherits the mask in force while it is made. Signals a fault raises in the thread that caused it (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are not blocked.
//
//     {
//         platform::process::SignalsLeftToCaller blocked;
//         threads_.emplace_back([this] { run_worker(); });
//     }

#include <signal.h>

namespace platform::process {

class SignalsLeftToCaller {
public:
    SignalsLeftToCaller() noexcept;
    ~SignalsLeftToCaller();
    SignalsLeftToCaller(const SignalsLeftToCaller&) = delete;
    SignalsLeftToCaller& operator=(const SignalsLeftToCaller&) = delete;

private:
    sigset_t before_{};
    bool changed_ = false;
};

}  // namespace platform::process
