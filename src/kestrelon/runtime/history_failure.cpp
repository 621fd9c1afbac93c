/*
 * Builds the text of a failed history request in two layers: one function picks the cause, the
 * other wraps it in the warm-up's sentence.
 */
#include "kestrelon/runtime/history_failure.h"

#include <fmt/format.h>

#include "kestrelon/datasource/errors.h"
#include "platform/text/debug.h"
#include "platform/text/excerpt.h"

namespace kestrelon::runtime {

std::string history_failure(const MarketDataError& error) {
    // Null when the error holds no service refusal; its own message is then returned below.
    if (const auto* refusal = error.find<datasource::DatasourceError>()) {
        std::string out = "the service refused it: ";
        platform::text::write_str_debug(out, platform::text::excerpt(refusal->error));
        return out;
    }
    return error.message();
}

RuntimeError warm_up_failed(std::string_view what, const MarketDataError& error) {
    return RuntimeError(fmt::format("Failed to retrieve historical data: the warm-up's request for {} failed: {}", what,
                                    history_failure(error)));
}

}  // namespace kestrelon::runtime
