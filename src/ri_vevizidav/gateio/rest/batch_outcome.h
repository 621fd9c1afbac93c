#pragma once

// Gate.io's batch answers, judged entry by entry: each entry is read by its "succeeded"; a succeeded entry becomes
// its record converted, a refused one the error of its label (classified by the market's label table, the label
// as message). An entry that does not read or convert is a ParsingError of its own: no entry's failure hides
// another entry's outcome.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/models/order.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gateio {

// `convert(const Record&)` gives the unified order or a general error. `what` names the answer in the reading
// error ("Unable to parse <what>: Error(…)").
template <class Record, class Convert>
std::expected<zq_core::domain::UnifiedOrder<Record>, zq_core::domain::ExchangeError> batch_outcome(
    platform::json::ValueRef entry, const LabelTable& labels, std::string_view what, Convert convert) {
    using zq_core::domain::ExchangeError;
    using zq_core::domain::ExchangeErrorKind;
    const auto unreadable = [what](const platform::json::Error& error) {
        return ExchangeError::make(ExchangeErrorKind::ParsingError,
                                   "Unable to parse " + std::string(what) + ": " + platform::text::debug(error),
                                   std::nullopt);
    };
    auto verdict = platform::json::from_value<models::BatchEntryVerdict>(entry);
    if (!verdict) return std::unexpected(unreadable(verdict.error()));
    if (!verdict->succeeded) {
        return std::unexpected(ExchangeError::make(label_kind(labels, verdict->label), verdict->label, std::nullopt));
    }
    auto record = platform::json::from_value<Record>(entry);
    if (!record) return std::unexpected(unreadable(record.error()));
    auto order = convert(*record);
    if (!order) {
        return std::unexpected(
            ExchangeError::make(ExchangeErrorKind::ParsingError, order.error().message(), std::nullopt));
    }
    return std::move(*order);
}

}  // namespace ri_vevizidav::gateio
