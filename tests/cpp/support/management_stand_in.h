#pragma once

// The management service's stand-in (tests/fakes/management.py) as a child process of the test, and temporary
// files for its secrets and certificates.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace support {

// A file removed with the object.
struct TempFile {
    explicit TempFile(const std::string& text);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string path;
};

// The stand-in accepting `token`, started with the further arguments `extra` ("--secrets", "--fault", the TLS
// pair); stopped (by its own process id) when the object goes. `url` is empty when it did not start.
class ManagementStandIn {
public:
    ManagementStandIn(std::string_view token, std::vector<std::string> extra);
    ~ManagementStandIn();
    ManagementStandIn(const ManagementStandIn&) = delete;
    ManagementStandIn& operator=(const ManagementStandIn&) = delete;

    std::string url;

private:
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace support
