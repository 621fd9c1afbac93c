/*
 * Turns a request or an answer into its variant name and its debug text. Both debug writers first
 * look up the name by the variant's index, then visit the held alternative to append its fields,
 * `id` first. Requests need a branch for each shape of fields, while answers share one shape and
 * need none. The name tables are tied to the variant declarations in the header by position alone,
 * so the two must change together. Nothing here keeps state between calls.
 */
#include "kestrelon/runtime/strategy_request.h"

#include <array>

namespace kestrelon::runtime {

namespace {

// Indexed by `StrategyRequest::index()`, so the order must be that of the variant's alternatives.
// A swap of two entries still compiles and mislabels both requests.
constexpr std::array<std::string_view, 12> kRequestNames = {"Update",
                                                            "HandleOrderUpdate",
                                                            "Open",
                                                            "Order",
                                                            "Cancel",
                                                            "Close",
                                                            "GetCurrentAvailableBalance",
                                                            "GetCurrentPrice",
                                                            "Position",
                                                            "UpdateBacktestPerformance",
                                                            "ContinuePermutation",
                                                            "WriteBacktestResult"};

// Not interchangeable with the request table: index 6 is `GetCurrentPrice` here but
// `GetCurrentAvailableBalance` there, and index 9 is `ContinuePermutation` here but
// `UpdateBacktestPerformance` there.
constexpr std::array<std::string_view, 12> kResponseNames = {"Update",
                                                             "HandleOrderUpdate",
                                                             "Open",
                                                             "Order",
                                                             "Cancel",
                                                             "Close",
                                                             "GetCurrentPrice",
                                                             "GetCurrentAvailableBalance",
                                                             "Position",
                                                             "ContinuePermutation",
                                                             "UpdateBacktestPerformance",
                                                             "WriteBacktestResult"};

}  // namespace

// The view refers to a string literal, so it stays valid after the request is gone.
std::string_view variant_name(const StrategyRequest& request) { return kRequestNames[request.index()]; }
std::string_view variant_name(const StrategyResponse& response) { return kResponseNames[response.index()]; }

}  // namespace kestrelon::runtime

namespace platform::text {

void Debug<kestrelon::runtime::StrategyRequest>::write(std::string& out,
                                                       const kestrelon::runtime::StrategyRequest& request) {
    using namespace kestrelon::runtime;
    DebugStruct s(out, variant_name(request));
    std::visit(
        [&](const auto& r) {
            using T = std::remove_cvref_t<decltype(r)>;
            s.field("id", r.id);
            // The branches must be `if constexpr`: each names members that only its own type has.
            // A type that matches no branch, such as `UpdateBacktestPerformance`, shows its `id`
            // alone, and so would a newly added request until it gets a branch.
            if constexpr (std::is_same_v<T, request::Update>) {
                s.field("update", r.update).field("symbol", r.symbol);
            } else if constexpr (std::is_same_v<T, request::HandleOrderUpdate>) {
                s.field("update", r.update);
            } else if constexpr (std::is_same_v<T, request::Open>) {
                // The three optional prices are passed on whether set or not, so the field list is
                // the same for every `Open`.
                s.field("side", r.side)
                    .field("quantity", r.quantity)
                    .field("limit", r.limit)
                    .field("take_profit", r.take_profit)
                    .field("stop_loss", r.stop_loss)
                    .field("symbol", r.symbol);
            } else if constexpr (std::is_same_v<T, request::Order>) {
                s.field("params", r.params);
            } else if constexpr (std::is_same_v<T, request::Cancel>) {
                s.field("order_id", r.order_id).field("symbol", r.symbol);
            } else if constexpr (std::is_same_v<T, request::Close>) {
                s.field("order_side", r.order_side).field("quantity", r.quantity).field("symbol", r.symbol);
            } else if constexpr (std::is_same_v<T, request::GetCurrentAvailableBalance> ||
                                 std::is_same_v<T, request::GetCurrentPrice> || std::is_same_v<T, request::Position>) {
                s.field("symbol", r.symbol);
            } else if constexpr (std::is_same_v<T, request::ContinuePermutation>) {
                s.field("permutation_id", r.permutation_id).field("permutation_params", r.permutation_params);
            } else if constexpr (std::is_same_v<T, request::WriteBacktestResult>) {
                s.field("place", r.place);
            }
        },
        request);
    s.finish();
}

void Debug<kestrelon::runtime::StrategyResponse>::write(std::string& out,
                                                        const kestrelon::runtime::StrategyResponse& response) {
    using kestrelon::runtime::variant_name;
    // The using-declaration above is needed because the answer type is an alias of `std::variant`,
    // whose argument-dependent lookup reaches `runtime::response` but not `runtime` itself.
    DebugStruct s(out, variant_name(response));
    // Compiles only while every answer has both `id` and `response`. A lookup that fell back
    // therefore shows just its fallback value, with no sign of the failure.
    std::visit([&](const auto& r) { s.field("id", r.id).field("response", r.response); }, response);
    s.finish();
}

}  // namespace platform::text
