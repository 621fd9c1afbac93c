#pragma once

// The strategy's open limit orders, as the trader tracks them and hands them to `on_active_order_interval`.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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

// A list of active orders as the trader had it at one moment. It never changes and its copies share it: a list
// handed to every call of `on_active_order_interval` costs no copy of its orders.
class ActiveOrderList {
public:
    ActiveOrderList();  // empty
    explicit ActiveOrderList(std::vector<ActiveOrder> orders)
        : orders_(std::make_shared<const std::vector<ActiveOrder>>(std::move(orders))) {}

    [[nodiscard]] const std::vector<ActiveOrder>& orders() const { return *orders_; }
    [[nodiscard]] std::size_t size() const { return orders_->size(); }
    [[nodiscard]] bool empty() const { return orders_->empty(); }
    const ActiveOrder& operator[](std::size_t i) const { return (*orders_)[i]; }
    [[nodiscard]] const ActiveOrder& at(std::size_t i) const { return orders_->at(i); }
    [[nodiscard]] const ActiveOrder& front() const { return orders_->front(); }
    [[nodiscard]] auto begin() const { return orders_->begin(); }
    [[nodiscard]] auto end() const { return orders_->end(); }

    friend bool operator==(const ActiveOrderList& a, const ActiveOrderList& b) { return a.orders() == b.orders(); }
    friend bool operator==(const ActiveOrderList& a, const std::vector<ActiveOrder>& b) { return a.orders() == b; }

private:
    friend struct ActiveOrders;
    explicit ActiveOrderList(std::shared_ptr<const std::vector<ActiveOrder>> orders) : orders_(std::move(orders)) {}

    std::shared_ptr<const std::vector<ActiveOrder>> orders_;
};

// The list shared between the trader and its active-order interval task, behind a reader-writer lock. Each
// user holds the lock for one lookup, change or snapshot only, never across a wait. The orders are kept in
// placement order and indexed by client order id, so that adding, following and dropping one costs O(log n)
// however many rest. A snapshot shares the list it was built as with every later one until the list changes.
struct ActiveOrders {
    void push(ActiveOrder order);
    [[nodiscard]] ActiveOrderList snapshot() const;
    // Whether an order with this client order id is tracked.
    [[nodiscard]] bool contains(const std::string& client_order_id) const;
    // Drops the order with this client order id (filled or cancelled); false when none is tracked.
    bool remove(const std::string& client_order_id);
    // Moves the tracked order with this id to the reported remainder and drops it when nothing remains.
    void follow_fill(const std::string& client_order_id, double remain_size);

private:
    // The placement number of the earliest placed order tracked under this id. Holds the lock.
    [[nodiscard]] std::optional<std::uint64_t> first(const std::string& client_order_id) const;
    // Drops the order placed as `placed` from the list and its index. Holds the lock for writing.
    void erase(std::uint64_t placed);

    mutable std::shared_mutex mutex_;
    std::map<std::uint64_t, ActiveOrder> orders_;  // by placement
    // Each order's id, viewing the text its entry in `orders_` holds (map nodes stay put).
    std::unordered_multimap<std::string_view, std::uint64_t> by_id_;
    std::uint64_t next_ = 0;
    // The list as it stands, once a snapshot asked for it: shared with the snapshots since, kept up to date by the
    // orders added while no snapshot holds it, and dropped by any other change.
    mutable std::shared_ptr<std::vector<ActiveOrder>> published_;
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

// As the vector of its orders.
template <>
struct platform::text::Debug<kestrelon::trader::ActiveOrderList> {
    static void write(std::string& out, const kestrelon::trader::ActiveOrderList& list) {
        write_debug(out, list.orders());
    }
};
