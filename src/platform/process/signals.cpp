/*
 * Blocks all but the fault signals on the calling thread and puts its earlier mask back on
 * destruction.
 */
#include "platform/process/signals.h"

#include <pthread.h>

namespace platform::process {

SignalsLeftToCaller::SignalsLeftToCaller() noexcept {
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    changed_ = pthread_sigmask(SIG_BLOCK, &blocked, &before_) == 0;
}

SignalsLeftToCaller::~SignalsLeftToCaller() {
    // If the blocking call failed, before_ holds no saved mask to put back.
    if (changed_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace platform::process
