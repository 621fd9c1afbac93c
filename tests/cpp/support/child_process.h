#pragma once

// A stand-in of ours run as a child process of the test: started with its stdout on a pipe, its first line read,
// and stopped when the object goes.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

class ChildProcess {
public:
    // Starts `arguments` (the program's path first) with stderr on /dev/null, and reads the first line it writes
    // within `limit` (`first_line` stays empty when none came then, or it could not be started).
    ChildProcess(std::vector<std::string> arguments, std::chrono::milliseconds limit);
    // Asked to stop (SIGTERM), then killed if it has not ended within ten seconds: a stand-in that hangs on its way
    // out must not hang the test.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::string first_line;

private:
    pid_t pid_ = -1;
};

}  // namespace support
