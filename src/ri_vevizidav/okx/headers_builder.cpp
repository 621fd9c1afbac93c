/*
 * Builds the headers of an OKX request and signs it when the client has an API key. The
 * environment reaches the signer through the header parameters: environment_params writes it for
 * the operation, and simulated_flag_of reads it back from the request and turns it into the
 * simulated-trading flag. build_headers only supplies the current time; build_headers_at does the
 * work, so a fixed timestamp gives a repeatable signature.
 */
#include "ri_vevizidav/okx/headers_builder.h"

#include "platform/json/free_value.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::okx {

using zq_core::client::rest::HeaderField;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HeaderParams;
using zq_core::client::rest::RequestToSign;
using zq_core::domain::Environment;

HeaderParams environment_params(Environment environment) {
    HeaderParams params;
    params["environment"] = platform::json::Value(std::string(zq_core::domain::environment_written(environment)));
    return params;
}

HeadersBuilderOkx::HeadersBuilderOkx(ApiType api_type, std::string api_key, std::string api_secret,
                                     std::string api_passphrase)
    : api_type_(api_type),
      api_key_(std::move(api_key)),
      api_passphrase_(std::move(api_passphrase)),
      rkey_(zq_core::utils::signing_key(api_secret)) {}

namespace {

// The environment the call was made for: exactly the JSON text of Mainnet or Demo under "environment".
std::expected<std::string_view, std::string> simulated_flag_of(const RequestToSign& request) {
    const platform::json::Value* entry = nullptr;
    if (request.extra != nullptr) {
        const auto found = request.extra->find("environment");
        if (found != request.extra->end()) entry = &found->second;
    }
    const std::string* text = entry != nullptr ? entry->if_string() : nullptr;
    // One null test covers three cases: no extra parameters, no environment entry, and an entry
    // that is not a string.
    if (text == nullptr) return std::unexpected(std::string("OKX request without its environment"));
    // Testnet is in the list so that its text gets the error of simulated_trading_flag; left out,
    // it would be reported as an unknown environment.
    for (const Environment environment : {Environment::Mainnet, Environment::Demo, Environment::Testnet}) {
        if (*text != zq_core::domain::environment_written(environment)) continue;
        auto flag = simulated_trading_flag(environment);
        if (!flag) return std::unexpected(flag.error().message());
        return *flag;
    }
    return std::unexpected(std::string("OKX request with an unknown environment"));
}

}  // namespace

std::string HeadersBuilderOkx::signing_text(std::string_view timestamp, const RequestToSign& request) {
    return zq_core::client::rest::timestamped_request_text(timestamp, request);
}

std::optional<std::string> HeadersBuilderOkx::build_headers(HeaderList& headers, const RequestToSign& request) const {
    return build_headers_at(headers, request, zq_core::utils::now_rfc3339_millis());
}

std::optional<std::string> HeadersBuilderOkx::build_headers_at(HeaderList& headers, const RequestToSign& request,
                                                               std::string_view timestamp) const {
    // Resolved before anything is appended, so a refused call leaves the header list as it came.
    auto flag = simulated_flag_of(request);
    if (!flag) return std::move(flag.error());
    // A client without keys (public market data, as the local trader loads it) sends no access headers.
    if (api_key_.empty()) {
        headers.push_back(HeaderField{"x-simulated-trading", std::string(*flag)});
        headers.push_back(HeaderField{"Content-Type", "application/json"});
        return std::nullopt;
    }
    headers.push_back(HeaderField{"OK-ACCESS-KEY", api_key_});
    // The timestamp signed here must be the very text sent in OK-ACCESS-TIMESTAMP, since OKX
    // rebuilds the signed text from the request it receives.
    headers.push_back(HeaderField{"OK-ACCESS-SIGN", rkey_.sign_base64(signing_text(timestamp, request))});
    headers.push_back(HeaderField{"OK-ACCESS-TIMESTAMP", std::string(timestamp)});
    headers.push_back(HeaderField{"OK-ACCESS-PASSPHRASE", api_passphrase_});
    headers.push_back(HeaderField{"x-simulated-trading", std::string(*flag)});
    headers.push_back(HeaderField{"Content-Type", "application/json"});
    return std::nullopt;
}

}  // namespace ri_vevizidav::okx
