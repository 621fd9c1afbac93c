#pragma once

// The records of OKX's v5 private stream: the envelope of one push (`PrivateWsResponse`, its "arg" and its "data"
// list) and the position record of the "positions" channel, one record for every OKX market that streams positions
// (swaps and options alike).
//
// Read from JSON only, keys matched exactly; unknown keys are skipped. OKX sends numbers as JSON strings (a JSON
// number reads alike) and "" where it has no value (a flat position's prices, an option's margin), and leaves keys
// out as its interface grows and shrinks: every number and integer reads "", null or an absent key as none, every
// other text reads an absent key as "". Only what a position cannot do without is required: "instId", "posSide",
// "mgnMode" and the quantity ("pos" or "posQty"); a value of one of them that does not read (of the wrong JSON type,
// a text that is not a number, given twice, "pos" beside "posQty") fails its record, while such a value of any other
// key reads as absent. The push's records are read one by one, and one that does not read is set aside
// (`data.unread`) while the others are kept.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::ws_models {

// The argument a push echoes: its channel, instrument type and instrument, and the account.
struct PrivateResponseArg {
    std::string topic;
    std::optional<std::string> market;
    std::optional<std::string> symbol;
    std::string uid;

    friend bool operator==(const PrivateResponseArg&, const PrivateResponseArg&) = default;
};

template <class T>
struct PrivateWsResponse {
    PrivateResponseArg arg;
    platform::json::PartialList<T> data;
    // "snapshot" for a push of every record the account holds (when the channel is subscribed, and again as OKX
    // sees fit), "event_update" for a change; absent on channels that have none. A snapshot may come in pages, the
    // last of which says so ("lastPage" true, absent on a snapshot of one page).
    std::optional<std::string> event_type;
    std::optional<bool> last_page;

    // Whether the push is (a page of) a snapshot, and the last page of one.
    bool snapshot() const { return event_type == "snapshot"; }
    bool ends_snapshot() const { return snapshot() && last_page.value_or(true); }

    friend bool operator==(const PrivateWsResponse&, const PrivateWsResponse&) = default;
};

// One close-order algo of a position, as sent (its keys are the snake-case names).
struct CloseOrderAlgo {
    std::optional<std::string> algo_id;
    std::optional<std::string> sl_trigger_px;
    std::optional<std::string> sl_trigger_px_type;
    std::optional<std::string> tp_trigger_px;
    std::optional<std::string> tp_trigger_px_type;
    std::optional<std::string> close_fraction;

    friend bool operator==(const CloseOrderAlgo&, const CloseOrderAlgo&) = default;
};

// One position of a "positions" push.
struct Position {
    std::string pos_side;
    std::string inst_type;
    std::string mgn_mode;
    std::optional<double> pos_qty;
    std::string base_bal;
    std::string quote_bal;
    std::string base_borrowed;
    std::string base_interest;
    std::string quote_borrowed;
    std::string quote_interest;
    std::optional<std::string> pos_ccy;
    std::optional<double> avail_pos;
    std::optional<double> avg_price;
    std::optional<double> upl;
    std::optional<double> upl_ratio;
    std::optional<double> upl_ratio_last_px;
    std::string inst_id;
    std::optional<double> lever;
    std::string pending_close_ord_liab_val;
    std::optional<double> liq_price;
    std::optional<double> mark_price;
    std::optional<double> index_price;
    std::optional<double> imr;
    std::optional<double> margin;
    std::string mgn_ratio;
    std::optional<double> mmr;
    std::optional<std::string> liab;
    std::optional<std::string> liab_ccy;
    std::string interest;
    std::optional<std::uint64_t> trade_id;
    std::optional<double> notional_usd;
    std::optional<std::string> opt_val;
    std::optional<std::uint64_t> adl;
    std::string biz_ref_id;
    std::string biz_ref_type;
    std::string ccy;
    std::optional<double> last;
    std::optional<double> usd_price;
    std::optional<std::string> delta_bs;
    std::optional<std::string> delta_pa;
    std::optional<std::string> gamma_bs;
    std::optional<std::string> gamma_pa;
    std::optional<std::string> theta_bs;
    std::optional<std::string> theta_pa;
    std::optional<std::string> vega_bs;
    std::optional<std::string> vega_pa;
    std::string spot_in_use_amt;
    std::string spot_in_use_ccy;
    std::optional<std::vector<CloseOrderAlgo>> close_order_algo;
    std::optional<std::uint64_t> c_time;
    std::optional<std::uint64_t> u_time;
    std::optional<std::uint64_t> p_time;

    friend bool operator==(const Position&, const Position&) = default;
};

using PositionPush = PrivateWsResponse<Position>;

}  // namespace ri_vevizidav::okx::ws_models

template <>
struct platform::json::Describe<ri_vevizidav::okx::ws_models::PrivateResponseArg> {
    using A = ri_vevizidav::okx::ws_models::PrivateResponseArg;
    static constexpr auto description = json::record<A>(
        "PrivateResponseArg", json::field(&A::topic, "topic", "channel"), json::field(&A::market, "market", "instType"),
        json::field(&A::symbol, "symbol", "instId"), json::field(&A::uid, "uid"));
};

template <class T>
struct platform::json::Describe<ri_vevizidav::okx::ws_models::PrivateWsResponse<T>> {
    using R = ri_vevizidav::okx::ws_models::PrivateWsResponse<T>;
    static constexpr auto description = json::record<R>(
        "PrivateWsResponse", json::field(&R::arg, "arg"), json::field(&R::data, "data"),
        json::field(&R::event_type, "eventType").tolerant(), json::field(&R::last_page, "lastPage").tolerant());
};

template <>
struct platform::json::Describe<ri_vevizidav::okx::ws_models::CloseOrderAlgo> {
    using C = ri_vevizidav::okx::ws_models::CloseOrderAlgo;
    static constexpr auto description = json::record<C>(
        "CloseOrderAlgo", json::field(&C::algo_id, "algo_id"), json::field(&C::sl_trigger_px, "sl_trigger_px"),
        json::field(&C::sl_trigger_px_type, "sl_trigger_px_type"), json::field(&C::tp_trigger_px, "tp_trigger_px"),
        json::field(&C::tp_trigger_px_type, "tp_trigger_px_type"), json::field(&C::close_fraction, "close_fraction"));
};

template <>
struct platform::json::Describe<ri_vevizidav::okx::ws_models::Position> {
    using P = ri_vevizidav::okx::ws_models::Position;
    using Num = zq_core::utils::StringOrFloatOpt;
    using Count = zq_core::utils::StringOrU64Opt;
    static constexpr auto description = json::record<P>(
        "Position", json::field(&P::pos_side, "pos_side", "posSide"),
        json::field(&P::inst_type, "inst_type", "instType").tolerant(),
        json::field(&P::mgn_mode, "mgn_mode", "mgnMode"),
        json::field(&P::pos_qty, "pos_qty", "posQty").alias("pos").template with<Num>().required(),
        json::field(&P::base_bal, "base_bal", "baseBal").tolerant(),
        json::field(&P::quote_bal, "quote_bal", "quoteBal").tolerant(),
        json::field(&P::base_borrowed, "base_borrowed", "baseBorrowed").tolerant(),
        json::field(&P::base_interest, "base_interest", "baseInterest").tolerant(),
        json::field(&P::quote_borrowed, "quote_borrowed", "quoteBorrowed").tolerant(),
        json::field(&P::quote_interest, "quote_interest", "quoteInterest").tolerant(),
        json::field(&P::pos_ccy, "pos_ccy", "posCcy").tolerant(),
        json::field(&P::avail_pos, "avail_pos", "availPos").template with<Num>().tolerant(),
        json::field(&P::avg_price, "avg_price", "avgPrice").alias("avgPx").template with<Num>().tolerant(),
        json::field(&P::upl, "upl", "upl").template with<Num>().tolerant(),
        json::field(&P::upl_ratio, "upl_ratio", "uplRatio").template with<Num>().tolerant(),
        json::field(&P::upl_ratio_last_px, "upl_ratio_last_px", "uplRatioLastPx").template with<Num>().tolerant(),
        json::field(&P::inst_id, "inst_id", "instId"),
        json::field(&P::lever, "lever", "lever").template with<Num>().tolerant(),
        json::field(&P::pending_close_ord_liab_val, "pending_close_ord_liab_val", "pendingCloseOrdLiabVal").tolerant(),
        json::field(&P::liq_price, "liq_price", "liqPrice").alias("liqPx").template with<Num>().tolerant(),
        json::field(&P::mark_price, "mark_price", "markPrice").alias("markPx").template with<Num>().tolerant(),
        json::field(&P::index_price, "index_price", "indexPrice").alias("idxPx").template with<Num>().tolerant(),
        json::field(&P::imr, "imr", "imr").template with<Num>().tolerant(),
        json::field(&P::margin, "margin", "margin").template with<Num>().tolerant(),
        json::field(&P::mgn_ratio, "mgn_ratio", "mgnRatio").tolerant(),
        json::field(&P::mmr, "mmr", "mmr").template with<Num>().tolerant(),
        json::field(&P::liab, "liab", "liab").tolerant(), json::field(&P::liab_ccy, "liab_ccy", "liabCcy").tolerant(),
        json::field(&P::interest, "interest", "interest").tolerant(),
        json::field(&P::trade_id, "trade_id", "tradeId").template with<Count>().tolerant(),
        json::field(&P::notional_usd, "notional_usd", "notionalUsd").template with<Num>().tolerant(),
        json::field(&P::opt_val, "opt_val", "optVal").tolerant(),
        json::field(&P::adl, "adl", "adl").template with<Count>().tolerant(),
        json::field(&P::biz_ref_id, "biz_ref_id", "bizRefId").tolerant(),
        json::field(&P::biz_ref_type, "biz_ref_type", "bizRefType").tolerant(),
        json::field(&P::ccy, "ccy", "ccy").tolerant(),
        json::field(&P::last, "last", "last").template with<Num>().tolerant(),
        json::field(&P::usd_price, "usd_price", "usdPrice").alias("usdPx").template with<Num>().tolerant(),
        json::field(&P::delta_bs, "delta_bs", "deltaBs").alias("deltaBS").tolerant(),
        json::field(&P::delta_pa, "delta_pa", "deltaPa").alias("deltaPA").tolerant(),
        json::field(&P::gamma_bs, "gamma_bs", "gammaBs").alias("gammaBS").tolerant(),
        json::field(&P::gamma_pa, "gamma_pa", "gammaPa").alias("gammaPA").tolerant(),
        json::field(&P::theta_bs, "theta_bs", "thetaBs").alias("thetaBS").tolerant(),
        json::field(&P::theta_pa, "theta_pa", "thetaPa").alias("thetaPA").tolerant(),
        json::field(&P::vega_bs, "vega_bs", "vegaBs").alias("vegaBS").tolerant(),
        json::field(&P::vega_pa, "vega_pa", "vegaPa").alias("vegaPA").tolerant(),
        json::field(&P::spot_in_use_amt, "spot_in_use_amt", "spotInUseAmt").tolerant(),
        json::field(&P::spot_in_use_ccy, "spot_in_use_ccy", "spotInUseCcy").tolerant(),
        json::field(&P::close_order_algo, "close_order_algo", "closeOrderAlgo").tolerant(),
        json::field(&P::c_time, "c_time", "cTime").template with<Count>().tolerant(),
        json::field(&P::u_time, "u_time", "uTime").template with<Count>().tolerant(),
        json::field(&P::p_time, "p_time", "pTime").template with<Count>().tolerant());
};
