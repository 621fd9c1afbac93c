#pragma once

// Gate.io's batch answers, judged entry by entry: each entry is read by its "succeeded"; a succeeded entry becomes its
// record converted, a refused one the error of its label (classified by the market's label table, the label and
// Gate.io's text as message). An entry that does not say whether it succeeded, or that succeeded but does not read or
// convert, is MaybeSent: the order may have been placed (or cancelled), and the error names its id where the entry has
// one. No entry's failure hides another entry's outcome.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/models/order.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio {

// The entry's id, given as a text or a number; "" when it has none.
std::string entry_id(platform::json::ValueRef entry);

// " (order id <id>)" when the entry carries an id; else nothing.
std::string entry_id_note(platform::json::ValueRef entry);

// `convert(const Record&)` gives the unified order or a general error. `what` names the answer in the error
// ("Unable to parse <what>: Error(…)").
template <class Record, class Convert>
std::expected<zq_core::domain::UnifiedOrder<Record>, zq_core::domain::ExchangeError> batch_outcome(
    platform::json::ValueRef entry, const LabelTable& labels, std::string_view what, Convert convert) {
    using zq_core::domain::ExchangeError;
    const auto unknown_fate = [what, entry](const std::string& reason) {
        return ExchangeError::maybe_sent("Unable to parse " + std::string(what) + ": " + reason + entry_id_note(entry));
    };
    auto verdict = platform::json::from_value<models::BatchEntryVerdict>(entry);
    if (!verdict) return std::unexpected(unknown_fate(platform::text::debug(verdict.error())));
    if (!verdict->succeeded) {
        return std::unexpected(label_refusal(labels, verdict->label, verdict->detail));
    }
    auto record = platform::json::from_value<Record>(entry);
    if (!record) return std::unexpected(unknown_fate(platform::text::debug(record.error())));
    auto order = convert(*record);
    if (!order) return std::unexpected(unknown_fate(order.error().message()));
    return std::move(*order);
}

}  // namespace ri_vevizidav::gateio
