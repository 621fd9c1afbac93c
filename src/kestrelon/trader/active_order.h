#pragma once

// The strategy's open limit orders, as the trader tracks them and hands them to `on_active_order_interval`.

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "zq_core/domain/order_vocabulary.h"

namespace kestrelon::trader {

struct ActiveOrderParams {
    double quantity = 0.0;  // the remaining quantity
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;

    friend bool operator==(const ActiveOrderParams&, const ActiveOrderParams&) = default;
};

struct ActiveOrder {
    ActiveOrderParams params;
    std::string client_order_id;

    static ActiveOrder create(double quantity, std::optional<double> take_profit, std::optional<double> stop_loss,
                              zq_core::domain::OrderSide side, std::string client_order_id) {
        return ActiveOrder{ActiveOrderParams{quantity, take_profit, stop_loss, side}, std::move(client_order_id)};
    }

    // Follows the order's remaining size as an update reports it; returns the quantity filled since the
    // previous step. A remainder of 0 fills all that is left.
    double fill(double remain_size);

    friend bool operator==(const ActiveOrder&, const ActiveOrder&) = default;
};

// The list shared between the trader and its active-order interval task, behind a reader-writer lock. Each
// user holds the lock for one lookup, append or copy only, never across a wait.
struct ActiveOrders {
    mutable std::shared_mutex mutex;
    std::vector<ActiveOrder> orders;

    void push(ActiveOrder order) {
        std::unique_lock lock(mutex);
        orders.push_back(std::move(order));
    }
    std::vector<ActiveOrder> snapshot() const {
        std::shared_lock lock(mutex);
        return orders;
    }
    // Drops the order with this client order id (filled or cancelled); false when none is tracked.
    bool remove(const std::string& client_order_id);
    // Moves the tracked order with this id to the reported remainder and drops it when nothing remains.
    void follow_fill(const std::string& client_order_id, double remain_size);
};

using SharedActiveOrders = std::shared_ptr<ActiveOrders>;

}  // namespace kestrelon::trader

template <>
struct platform::text::Debug<kestrelon::trader::ActiveOrderParams> {
    static void write(std::string& out, const kestrelon::trader::ActiveOrderParams& p) {
        DebugStruct(out, "ActiveOrderParams")
            .field("quantity", p.quantity)
            .field("take_profit", p.take_profit)
            .field("stop_loss", p.stop_loss)
            .field("side", p.side)
            .finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::ActiveOrder> {
    static void write(std::string& out, const kestrelon::trader::ActiveOrder& o) {
        DebugStruct(out, "ActiveOrder").field("params", o.params).field("client_order_id", o.client_order_id).finish();
    }
};
