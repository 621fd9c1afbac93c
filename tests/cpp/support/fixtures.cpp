/*
 * Resolves paths from the KN_ macros set at compile time and reads a fixture whole and in binary,
 * so its bytes, line ends included, reach the test unchanged.
 */
#include "support/fixtures.h"

#include <fstream>
#include <sstream>

namespace support {

std::filesystem::path fixtures_root() { return std::filesystem::path(KN_FIXTURES_DIR); }

std::optional<std::string> read_fixture(std::string_view relative) {
    std::ifstream in(fixtures_root() / std::filesystem::path(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path source_root() { return std::filesystem::path(KN_SOURCE_DIR); }

std::string python_executable() { return KN_PYTHON_EXECUTABLE; }

}  // namespace support
