/*
 * Reads the one credential of a live run from a JSON file and checks that it fits the run. The
 * file is read whole, checked as UTF-8 and parsed; then the number of keys, the environment, the
 * exchange and the empty fields are checked in that order. The first failure ends the call with an
 * error, so a caller that gets credentials knows each check has passed.
 */
#include "kestrelon/runtime/exchange_keys.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "kestrelon/runtime/log_target.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/process/os_error.h"
#include "platform/text/display.h"
#include "platform/text/utf8.h"

namespace kestrelon::runtime {

namespace {

using platform::process::os_error_text;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;

}  // namespace

std::expected<ExchangeCredentials, GeneralError> read_exchange_keys(const std::string& path, RuntimeMode mode,
                                                                    zq_core::domain::Exchange exchange) {
    const bool live = mode == RuntimeMode::Live;
    // A mode other than Live is treated as a testnet run, so callers should pass only Live or
    // LiveTestnet.
    const Environment expected_environment = live ? Environment::Mainnet : Environment::Testnet;
    // Every error names the file: the path is the user's own setting, never a secret.
    const auto unreadable = [&path](std::string_view reason) {
        return std::unexpected(
            GeneralError("Failed to read the exchange-keys file " + path + ": " + std::string(reason)));
    };

    // The deleter closes the file on every return path below; unique_ptr does not call it when
    // fopen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        // errno is turned into text first, because logging may itself make calls that overwrite
        // it.
        const std::string error = os_error_text(errno);
        if (live) {
            KN_LOG_ERROR(log_target, "Failed to open exchange-keys file from provided path {}: {}", path, error);
        } else {
            KN_LOG_ERROR(log_target, "Failed to open exchange api-keys file from provided path {}: {}", path, error);
        }
        return std::unexpected(GeneralError("Failed to open the exchange-keys file " + path + ": " + error));
    }
    // Secrets in a file others may read are worth a warning; the file is still read.
    struct stat status {};
    // The open descriptor is examined rather than the path, so the mode belongs to the very file
    // being read. Mode 0640 has a group bit and warns, 0600 does not; a failed fstat only skips
    // the warning.
    if (fstat(fileno(file.get()), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        KN_LOG_WARN(log_target, "The exchange-keys file {} may be read by other users than its owner (mode {:o})", path,
                    status.st_mode & 0777);
    }
    std::string text;
    char chunk[8192];
    for (;;) {
        // A short read means end of file or an error, and both leave the loop: 10000 bytes arrive
        // as 8192 and then 1808. The bytes read are appended before the test, so the last part is
        // kept.
        const std::size_t read = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, read);
        if (read < sizeof chunk) break;
    }
    // Only ferror tells a failed read from a normal end. Without this check a file cut off by an
    // error would go on to the parser as if complete.
    if (std::ferror(file.get())) {
        const std::string error = os_error_text(errno);
        KN_LOG_ERROR(log_target, "Failed to read the exchange-keys file {}: {}", path, error);
        return unreadable(error);
    }
    if (!platform::text::is_valid_utf8(text)) return unreadable("stream did not contain valid UTF-8");

    auto keys = platform::json::from_str<std::vector<ExchangeCredentials>>(text);
    if (!keys) {
        // The file holds secrets: the error says what is wrong and where, never what the file holds there.
        const std::string error = keys.error().display_without_input();
        KN_LOG_ERROR(log_target, "Failed to parse exchange api-keys from user-inputed file: {}", error);
        return unreadable(error);
    }
    // This and the next check leave exactly one element, which front() below relies on. An array
    // of two is refused even if one of them would fit the run.
    if (keys->size() > 1) {
        KN_LOG_ERROR(log_target, "Only one exchange is supported for exchange-keys from json feature as of right now.");
        return std::unexpected(GeneralError("Provided more than one key in the exchange-keys file " + path));
    }
    if (keys->empty()) {
        return std::unexpected(GeneralError("No exchange api-keys found in the exchange-keys file " + path));
    }
    // A reference into keys, not a copy: it is valid only while keys is left unchanged, so the
    // move out waits until the last line.
    const ExchangeCredentials& credentials = keys->front();
    // The key's environment and the run's, whichever the key's is (demo among them).
    if (credentials.environment() != expected_environment) {
        const std::string error = "The exchange-keys file " + path + " holds keys for " +
                                  std::string(zq_core::domain::environment_written(credentials.environment())) +
                                  " while the " + (live ? "Live" : "LiveTestnet") + " run trades " +
                                  std::string(zq_core::domain::environment_written(expected_environment));
        KN_LOG_ERROR(log_target, "{}", error);
        return std::unexpected(GeneralError(error));
    }
    // A strategy trades the exchange it was written for, never the one a file names.
    if (credentials.exchange() != exchange) {
        const std::string error = "The exchange-keys file " + path + " holds keys for " +
                                  platform::text::display(credentials.exchange()) + " while the run trades " +
                                  platform::text::display(exchange);
        KN_LOG_ERROR(log_target, "{}", error);
        return std::unexpected(GeneralError(error));
    }
    // An empty key or secret could only be refused by the exchange ("error sign!").
    const bool key_only = zq_core::domain::credential_kind(exchange) == zq_core::domain::CredentialKind::KeyOnly;
    // Stays empty when nothing is wrong, and otherwise views a string literal. The key is tested
    // first, so with both fields empty the error names api_key; a key-only exchange may leave
    // api_secret empty.
    std::string_view empty_field;
    if (credentials.api_key().empty()) {
        empty_field = "api_key";
    } else if (!key_only && credentials.api_secret().empty()) {
        empty_field = "api_secret";
    }
    if (!empty_field.empty()) {
        const std::string error =
            "The exchange-keys file " + path + " holds an empty `" + std::string(empty_field) + "`";
        KN_LOG_ERROR(log_target, "{}", error);
        return std::unexpected(GeneralError(error));
    }
    // Moved from the vector itself, since credentials is a const reference and returning it would
    // copy the secrets.
    return std::move(keys->front());
}

}  // namespace kestrelon::runtime
