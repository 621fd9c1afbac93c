#pragma once

// Gate.io's spot order book ("/api/v4/spot/order_book" with "with_id"): the book's id and times, and its levels,
// each a [price, amount] pair of texts. The id and the two sides are required; the times read as zero when left
// out.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::spot {

struct Level {
    double price = 0.0;
    double amount = 0.0;

    friend bool operator==(const Level&, const Level&) = default;
};

struct OrderBookSnapshot {
    std::uint64_t id = 0;
    std::uint64_t current = 0;
    std::uint64_t update = 0;
    std::vector<Level> asks;
    std::vector<Level> bids;

    friend bool operator==(const OrderBookSnapshot&, const OrderBookSnapshot&) = default;
};

// A number given as a JSON string only.
struct TextNumber {
    static platform::json::Result read(platform::json::ValueRef value, double& out) {
        auto read = zq_core::utils::deserialize_from_str<double>(value);
        if (!read) return std::unexpected(std::move(read.error()));
        out = *read;
        return {};
    }
    static void write(platform::json::Output& out, const double& value) {
        zq_core::utils::serialize_as_string(out, value);
    }
};

}  // namespace ri_vevizidav::gateio::models::spot

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::spot::Level> {
    using T = ri_vevizidav::gateio::models::spot::Level;
    using Text = ri_vevizidav::gateio::models::spot::TextNumber;
    static constexpr auto description = json::record<T>("Level", json::field(&T::price, "price").with<Text>(),
                                                        json::field(&T::amount, "amount").with<Text>());
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::spot::OrderBookSnapshot> {
    using T = ri_vevizidav::gateio::models::spot::OrderBookSnapshot;
    static constexpr auto description = json::record<T>(
        "OrderBookSnapshot", json::field(&T::id, "id"), json::field(&T::current, "current").defaulted(),
        json::field(&T::update, "update").defaulted(), json::field(&T::asks, "asks"), json::field(&T::bids, "bids"));
};
