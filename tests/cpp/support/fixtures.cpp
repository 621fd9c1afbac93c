#include "support/fixtures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace support {

std::filesystem::path fixtures_root() {
    const char* env = std::getenv("KN_FIXTURES_DIR");
    return std::filesystem::path(env != nullptr && *env != '\0' ? env : KN_DEFAULT_FIXTURES_DIR);
}

std::optional<std::string> read_fixture(std::string_view relative) {
    std::ifstream in(fixtures_root() / std::filesystem::path(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace support
