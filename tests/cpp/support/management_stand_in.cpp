/*
 * Gives a test a temporary file with given text and a management service run as a child process.
 * The service's address is learnt from the first line the child prints, so `url` is set once the
 * constructor returns or stays empty.
 */
#include "support/management_stand_in.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <utility>

#include "support/fixtures.h"

namespace support {

TempFile::TempFile(const std::string& text) {
    char name[] = "/tmp/kn-management-XXXXXX";
    // mkstemp writes the chosen name into the array, so `path` can be taken only after this call.
    const int fd = ::mkstemp(name);
    path = name;
    if (fd >= 0) {
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

TempFile::~TempFile() { std::filesystem::remove(path); }

ManagementStandIn::ManagementStandIn(std::string_view token, std::vector<std::string> extra) {
    std::vector<std::string> arguments{
        python_executable(), (source_root() / "tests/fakes/management.py").string(), "--port", "0", "--token",
        std::string(token)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Port 0 leaves the choice of a free port to the system, so the address has to be read from
    // the output.
    process_ = std::make_unique<ChildProcess>(std::move(arguments), std::chrono::seconds(60));
    std::smatch match;
    if (std::regex_search(process_->first_line, match, std::regex(R"(listening: (\S+))"))) url = match[1];
}

ManagementStandIn::~ManagementStandIn() = default;

}  // namespace support
