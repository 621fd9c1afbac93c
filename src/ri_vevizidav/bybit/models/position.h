/*
 * Holds Bybit's position records as plain structs and describes to the JSON library how each is
 * read. Each struct is paired with a `Describe` specialisation that ties its members to JSON keys
 * and picks a number reader where the plain one will not do. A REST answer is read into
 * `GetPositionResult`, whose list holds `PositionInfo` entries, while a stream entry is read into
 * `Position`. The order matters: the structs come first, then their descriptions, then the reader
 * declarations that rely on both. A new member needs a line in its description as well, or it
 * keeps its default.
 */
#pragma once

// Bybit positions: `PositionInfo`, one entry of the REST position list ("/v5/position/list"), and `Position`,
// one entry of the private stream's position messages. They share most keys but are read differently: the
// REST record requires nearly every key (an empty text gives none); the stream record needs only what its update
// is made of (symbol, side and size) and reads every other key as absent when it is left out or holds a value that
// does not read (a figure as 0 or none, a text as empty, a time as none), every number from a JSON number or its
// text alike. Five fields take a second key, as Bybit has spelled them both ways ("positionIdx" / "positionIndex",
// "positionIM" / "positionIm", ...).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

// The optional figures tell "none" from 0, so test them before use. An entry does not name its
// category; that stands once in `GetPositionResult` and has to be carried along when entries are
// passed on alone.
struct PositionInfo {
    // The 8-bit fields hold 0 to 255, and print as characters when streamed as they are.
    std::uint8_t position_index = 0;
    std::uint8_t trade_mode = 0;
    std::uint64_t risk_id = 0;
    std::optional<double> risk_limit_value;
    std::string symbol;
    std::string side;
    // Not optional, unlike the other figures of this record, so there is no "none" to test for.
    double size = 0.0;
    std::optional<double> mark_price;
    std::optional<double> average_entry_price;
    std::optional<double> leverage;
    std::optional<double> position_value;
    std::optional<std::uint8_t> auto_add_margin;
    std::optional<double> position_im;
    std::optional<double> position_mm;
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    std::optional<double> trailing_stop;
    std::optional<double> unrealised_pnl;
    std::optional<double> cum_realised_pnl;
    // Both times are kept as plain counts; nothing here turns them into a time type.
    std::optional<std::uint64_t> created_time;
    std::optional<std::uint64_t> updated_time;
    std::string tpsl_mode;
    std::optional<double> liquidation_price;
    std::optional<double> bankruptcy_price;
    std::optional<std::string> position_status;

    // Compares each member, the doubles exactly. A record holding a NaN is therefore not equal
    // even to its own copy.
    friend bool operator==(const PositionInfo&, const PositionInfo&) = default;
};

struct GetPositionResult {
    // A plain string, so the last page shows as an empty text and not as an absent value, as the
    // optional in `PageCursor` would.
    std::string next_page_cursor;
    std::string category;
    std::vector<PositionInfo> list;

    friend bool operator==(const GetPositionResult&, const GetPositionResult&) = default;
};

// A position of the private stream (not the trader's position event).
struct Position {
    std::uint8_t position_index = 0;
    std::uint8_t trade_mode = 0;
    std::uint64_t risk_id = 0;
    std::optional<double> risk_limit_value;
    std::string symbol;
    std::string side;
    double size = 0.0;
    // The plain doubles of this record read as 0 when the update leaves them out, so a 0 here may
    // mean "not told" as well as a real zero. The optional ones keep the two apart.
    double entry_price = 0.0;
    double mark_price = 0.0;
    std::optional<double> leverage;
    double position_value = 0.0;
    std::optional<double> position_balance;
    std::optional<std::uint8_t> auto_add_margin;
    std::optional<double> position_im;
    std::optional<double> position_mm;
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    std::optional<double> trailing_stop;
    // As with the prices above, 0 can be a missing figure; do not take it as proof of a flat
    // result.
    double unrealised_pnl = 0.0;
    double cum_realised_pnl = 0.0;
    std::optional<std::uint64_t> created_time;
    std::optional<std::uint64_t> updated_time;
    std::string tpsl_mode;
    std::optional<double> liquidation_price;
    std::optional<double> bankruptcy_price;
    // When absent, the position counts as linear by `is_linear`, so code that reads this field
    // directly has to make the same choice itself.
    std::optional<std::string> category;
    std::string position_status;
    // The cross sequence of the change it tells, ordered per symbol ("seq"); none when left out.
    std::optional<std::uint64_t> seq;

    // The market a streamed position belongs to: no category counts as linear.
    bool is_linear() const { return !category || *category == "linear"; }
    // The test of `category` comes first so that an empty optional is not dereferenced. With no
    // category this and `is_option` are false and `is_linear` is true; with some other text, such
    // as "spot", all three are false.
    bool is_inverse() const { return category && *category == "inverse"; }
    bool is_option() const { return category && *category == "option"; }

    // The sequence and times count too, so two updates that differ only in `seq` are unequal. To
    // ask whether the position itself changed, compare the fields that matter.
    friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace ri_vevizidav::bybit::models

// Read strictly, with no `tolerant()` on its fields, in contrast to `Position`. The kind of reader
// follows the member: `OptionalFromStr` for the optional numbers sent as text, `FromStr` for the
// size.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::PositionInfo> {
    using T = ri_vevizidav::bybit::models::PositionInfo;
    using OptionalFromStr = zq_core::utils::OptionalFromStr;
    using FromStr = zq_core::utils::FromStr;
    // An `alias` is a second key accepted for the same member: "avgPrice" and "averageEntryPrice"
    // both fill `average_entry_price`. Fields without `with<...>()`, such as `trade_mode`,
    // `risk_id` and `auto_add_margin`, are read in the plain JSON form of their type, so a number
    // sent as text needs a reader added here.
    static constexpr auto description = json::record<T>(
        "PositionInfo", json::field(&T::position_index, "position_index", "positionIndex").alias("positionIdx"),
        json::field(&T::trade_mode, "trade_mode", "tradeMode"), json::field(&T::risk_id, "risk_id", "riskId"),
        json::field(&T::risk_limit_value, "risk_limit_value", "riskLimitValue").with<OptionalFromStr>(),
        json::field(&T::symbol, "symbol"), json::field(&T::side, "side"), json::field(&T::size, "size").with<FromStr>(),
        json::field(&T::mark_price, "mark_price", "markPrice").with<OptionalFromStr>(),
        json::field(&T::average_entry_price, "average_entry_price", "averageEntryPrice")
            .alias("avgPrice")
            .with<OptionalFromStr>(),
        json::field(&T::leverage, "leverage").with<OptionalFromStr>(),
        json::field(&T::position_value, "position_value", "positionValue").with<OptionalFromStr>(),
        json::field(&T::auto_add_margin, "auto_add_margin", "autoAddMargin"),
        json::field(&T::position_im, "position_im", "positionIm").alias("positionIM").with<OptionalFromStr>(),
        json::field(&T::position_mm, "position_mm", "positionMm").alias("positionMM").with<OptionalFromStr>(),
        json::field(&T::take_profit, "take_profit", "takeProfit").with<OptionalFromStr>(),
        json::field(&T::stop_loss, "stop_loss", "stopLoss").with<OptionalFromStr>(),
        json::field(&T::trailing_stop, "trailing_stop", "trailingStop").with<OptionalFromStr>(),
        json::field(&T::unrealised_pnl, "unrealised_pnl", "unrealisedPnl").with<OptionalFromStr>(),
        json::field(&T::cum_realised_pnl, "cum_realised_pnl", "cumRealisedPnl").with<OptionalFromStr>(),
        json::field(&T::created_time, "created_time", "createdTime").with<OptionalFromStr>(),
        json::field(&T::updated_time, "updated_time", "updatedTime").with<OptionalFromStr>(),
        json::field(&T::tpsl_mode, "tpsl_mode", "tpslMode"),
        json::field(&T::liquidation_price, "liquidation_price", "liquidationPrice")
            .alias("liqPrice")
            .with<OptionalFromStr>(),
        json::field(&T::bankruptcy_price, "bankruptcy_price", "bankruptcyPrice")
            .alias("bustPrice")
            .with<OptionalFromStr>(),
        json::field(&T::position_status, "position_status", "positionStatus"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetPositionResult> {
    using T = ri_vevizidav::bybit::models::GetPositionResult;
    // The list's elements are read through the description of `PositionInfo`, which therefore has
    // to be specialised above this one.
    static constexpr auto description =
        json::record<T>("GetPositionResult", json::field(&T::next_page_cursor, "next_page_cursor", "nextPageCursor"),
                        json::field(&T::category, "category"), json::field(&T::list, "list"));
};

// The readers are chosen by member type: `Number` for a plain double, `Opt` for an optional one,
// `OptCount` for an optional count. Changing a member from one to the other means changing its
// reader too.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Position> {
    using T = ri_vevizidav::bybit::models::Position;
    using Opt = zq_core::utils::StringOrFloatOpt;
    using Number = zq_core::utils::StringOrFloat;
    using OptCount = zq_core::utils::StringOrU64Opt;
    // Only symbol, side and size lack `tolerant()`, so an update in which one of them is missing
    // does not read at all. A size of "0.5" and one of 0.5 both give 0.5. If "markPrice" and
    // "takeProfit" are left out, `mark_price` is 0 and `take_profit` is none. A field added
    // without `tolerant()` would make each update that omits it fail.
    static constexpr auto description = json::record<T>(
        "Position", json::field(&T::position_index, "position_index", "positionIndex").alias("positionIdx").tolerant(),
        json::field(&T::trade_mode, "trade_mode", "tradeMode").tolerant(),
        json::field(&T::risk_id, "risk_id", "riskId").with<zq_core::utils::StringOrU64>().tolerant(),
        json::field(&T::risk_limit_value, "risk_limit_value", "riskLimitValue").with<Opt>().tolerant(),
        json::field(&T::symbol, "symbol"), json::field(&T::side, "side"), json::field(&T::size, "size").with<Number>(),
        json::field(&T::entry_price, "entry_price", "entryPrice").with<Number>().tolerant(),
        json::field(&T::mark_price, "mark_price", "markPrice").with<Number>().tolerant(),
        json::field(&T::leverage, "leverage").with<Opt>().tolerant(),
        json::field(&T::position_value, "position_value", "positionValue").with<Number>().tolerant(),
        json::field(&T::position_balance, "position_balance", "positionBalance").with<Opt>().tolerant(),
        json::field(&T::auto_add_margin, "auto_add_margin", "autoAddMargin").tolerant(),
        json::field(&T::position_im, "position_im", "positionIm").alias("positionIM").with<Opt>().tolerant(),
        json::field(&T::position_mm, "position_mm", "positionMm").alias("positionMM").with<Opt>().tolerant(),
        json::field(&T::take_profit, "take_profit", "takeProfit").with<Opt>().tolerant(),
        json::field(&T::stop_loss, "stop_loss", "stopLoss").with<Opt>().tolerant(),
        json::field(&T::trailing_stop, "trailing_stop", "trailingStop").with<Opt>().tolerant(),
        json::field(&T::unrealised_pnl, "unrealised_pnl", "unrealisedPnl").with<Number>().tolerant(),
        json::field(&T::cum_realised_pnl, "cum_realised_pnl", "cumRealisedPnl").with<Number>().tolerant(),
        json::field(&T::created_time, "created_time", "createdTime").with<OptCount>().tolerant(),
        json::field(&T::updated_time, "updated_time", "updatedTime").with<OptCount>().tolerant(),
        json::field(&T::tpsl_mode, "tpsl_mode", "tpslMode").tolerant(),
        json::field(&T::liquidation_price, "liquidation_price", "liquidationPrice")
            .alias("liqPrice")
            .with<Opt>()
            .tolerant(),
        json::field(&T::bankruptcy_price, "bankruptcy_price", "bankruptcyPrice")
            .alias("bustPrice")
            .with<Opt>()
            .tolerant(),
        json::field(&T::category, "category").tolerant(),
        json::field(&T::position_status, "position_status", "positionStatus").tolerant(),
        json::field(&T::seq, "seq").with<OptCount>().tolerant());
};

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_POSITION_READERS(declare)                   \
    declare(ri_vevizidav::bybit::models::PositionInfo);      \
    declare(ri_vevizidav::bybit::models::GetPositionResult); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetPositionResult>)
// Applies `KN_JSON_EXTERN_READER` to each type the macro lists. It stands after the descriptions
// because a specialisation must be declared before anything uses it. The macro leaves out its last
// semicolon, which this line supplies. A type whose name holds a comma, such as a template with
// two arguments, cannot be added as it is: the preprocessor would take it for two arguments, so it
// needs an alias first.
KN_BYBIT_POSITION_READERS(KN_JSON_EXTERN_READER);
