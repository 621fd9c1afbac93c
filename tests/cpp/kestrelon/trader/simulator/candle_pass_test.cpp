// The candle pass looks only at the orders a candle reaches, and must give exactly what a walk over every resting
// order gives. Random scenarios over two symbols (limits on both sides, stops of both kinds, market orders whose
// rest waits, entries with exits and their siblings, reduce-only orders, cancels) run through the local trader and
// through a reference of the fill rules kept here (a plain walk over every order of a symbol, in booking order);
// their order updates, fills and pools must agree step by step. Beside it, the boundaries: a price equal to the
// candle's low, high or a stop's trigger is reached, and a stop the candle gapped through is reached too.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kestrelon/trader/simulator/local_trader_fixture.h"

namespace kestrelon::trader::testing {
namespace trader_candle_pass_test {
namespace {

constexpr auto Buy = OrderSide::Buy;
constexpr auto Sell = OrderSide::Sell;
using zq_core::domain::OrderStatus;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;
using Quantity = std::int64_t;  // thousandths of a unit: every quantity of the scenarios is on that step

double units(Quantity q) { return static_cast<double>(q) / 1000.0; }
std::string text(double value) { return platform::text::float_display(value); }
std::string kind_name(OrderTypeKind kind) { return std::string(zq_core::domain::name(kind)); }

struct Bar {
    int minute = 0;
    double open = 0, low = 0, high = 0, close = 0;
    Quantity volume = 0;
};

// An order as the scenario places it (its stop trigger and exits included).
struct Placement {
    std::string id;
    OrderSide side = Buy;
    OrderTypeKind kind = OrderTypeKind::Limit;
    Quantity quantity = 0;
    double price = 0;  // the limit price (a limit or stop-limit order)
    std::optional<double> trigger;
    bool reduce = false;
    std::optional<double> take_profit, stop_loss;
};

// The fill rules of the local trader in one-way mode, written down plainly: every pass walks all orders of the
// symbol in booking order, stops first, and its fills share the candle's volume in that order. What a fill brings
// (removal, sibling, the exits of a position that is gone, new exits) follows the trader's documented order, so the
// updates come in the same order.
class Reference {
public:
    void candle(const std::string& symbol, const Bar& bar) {
        Book& book = books_[symbol];
        book.symbol = symbol;
        book.bar = bar;
        book.volume_left = bar.volume;
        pass(book);
    }

    void place(const std::string& symbol, const Placement& p) {
        Book& book = books_[symbol];
        Order order{p.id,      p.side,   p.kind,          p.quantity,    0,          p.price,
                    p.trigger, p.reduce, book.bar.minute, p.take_profit, p.stop_loss};
        // A market and a stop-market order stand at the last close; a stop rises to a trigger above it, falls to
        // one below it, and goes the way it names at it (the scenario's buy stops name Up, its sell stops Down).
        if (p.kind == OrderTypeKind::Market || p.kind == OrderTypeKind::StopMarket) order.price = book.bar.close;
        if (p.trigger) order.rises = direction(book.bar.close, *p.trigger, p.side == Buy);
        book_order(book, std::move(order));
    }

    void cancel(const std::string& symbol, std::size_t index) {
        Book& book = books_[symbol];
        if (index < book.orders.size()) cancel_order(book, book.orders[index].id);
    }

    std::vector<std::string> updates;
    std::vector<std::string> fills;

    std::vector<std::string> pool(const std::string& symbol) const {
        std::vector<std::string> out;
        const auto found = books_.find(symbol);
        if (found == books_.end()) return out;
        for (const Order& o : found->second.orders) {
            out.push_back(entry_text(o.id, o.kind, o.price, o.trigger, units(o.filled), o.created));
        }
        return out;
    }

    static std::string entry_text(const std::string& id, OrderTypeKind kind, double price,
                                  std::optional<double> trigger, double filled, int created) {
        return id + " " + kind_name(kind) + " @" + text(price) + (trigger ? " stop " + text(*trigger) : "") +
               " filled " + text(filled) + " m" + std::to_string(created);
    }

private:
    struct Order {
        std::string id;
        OrderSide side;
        OrderTypeKind kind;
        Quantity quantity;
        Quantity filled;
        double price;
        std::optional<double> trigger;
        bool reduce;
        int created;
        std::optional<double> take_profit, stop_loss;
        std::optional<std::string> sibling;
        bool exit = false;
        std::optional<bool> rises;  // a stop's direction: up, down, or none when reached either way
    };
    struct Book {
        std::string symbol;
        std::vector<Order> orders;  // booking order
        Quantity net = 0;           // long above 0, short below
        Bar bar;
        Quantity volume_left = 0;  // what the last candle has not filled yet
    };

    static Order* find(Book& book, const std::string& id) {
        const auto it = std::ranges::find(book.orders, id, &Order::id);
        return it == book.orders.end() ? nullptr : &*it;
    }
    static void erase(Book& book, const std::string& id) {
        std::erase_if(book.orders, [&](auto& o) { return o.id == id; });
    }

    // What an order of `side` can still fill: a reduce-only one what it can close of the net position.
    static Quantity closable(const Book& book, OrderSide side, bool reduce) {
        if (!reduce) return std::numeric_limits<Quantity>::max();
        return std::max<Quantity>(0, side == Sell ? book.net : -book.net);
    }

    // What a candle offers the next order it reaches: what its earlier fills left of its volume.
    static Quantity offered(const Book& book) { return book.volume_left; }

    static std::optional<bool> direction(double placed_at, double trigger, bool names_up) {
        if (trigger == placed_at) return names_up;
        return trigger > placed_at;
    }

    void publish(const Book& book, const Order& o, OrderStatus status, double price) {
        updates.push_back(book.symbol + " " + o.id + " " + std::string(zq_core::domain::name(status)) + " " +
                          kind_name(o.kind) + " filled " + text(units(o.filled)) + " @" + text(price));
    }

    void book_order(Book& book, Order order) {
        const std::string id = order.id;
        const bool executes = order.kind == OrderTypeKind::Market && !order.trigger;
        book.orders.push_back(std::move(order));
        publish(book, book.orders.back(), OrderStatus::Created, book.orders.back().price);
        if (executes) fill(book, id, offered(book), book.orders.back().price);
    }

    void cancel_order(Book& book, const std::string& id) {
        const Order* o = find(book, id);
        if (o == nullptr) return;
        publish(book, *o, OrderStatus::Cancelled, o->price);
        erase(book, id);
    }

    void pass(Book& book) {
        const Bar& bar = book.bar;
        for (const std::string& id : ids(book)) {
            const Order* o = find(book, id);
            if (o == nullptr || !o->trigger || !(o->created < bar.minute)) continue;
            const bool reached = !o->rises || (*o->rises ? bar.high >= *o->trigger : bar.low <= *o->trigger);
            if (reached) trigger(book, id);
        }
        for (const std::string& id : ids(book)) {
            const Order* o = find(book, id);
            if (o == nullptr || o->trigger || !(o->created < bar.minute)) continue;
            std::optional<double> price;
            if (o->kind == OrderTypeKind::Market) {
                price = bar.open;
            } else if (o->kind == OrderTypeKind::Limit) {
                if (o->side == Buy && bar.low <= o->price) price = bar.high < o->price ? bar.open : o->price;
                if (o->side == Sell && bar.high >= o->price) price = bar.low > o->price ? bar.open : o->price;
            }
            if (price) fill(book, id, offered(book), *price);
        }
    }

    static std::vector<std::string> ids(const Book& book) {
        std::vector<std::string> out;
        for (const Order& o : book.orders) out.push_back(o.id);
        return out;
    }

    void trigger(Book& book, const std::string& id) {
        Order* o = find(book, id);
        const double trigger = *std::exchange(o->trigger, std::nullopt);
        const double open = book.bar.open;
        // At the trigger, or at the open of a candle that opened beyond it (every open for a stop reached either way).
        const bool gapped = !o->rises || (*o->rises ? open > trigger : open < trigger);
        const double at = gapped ? open : trigger;
        const bool market = o->kind == OrderTypeKind::StopMarket;
        o->kind = market ? OrderTypeKind::Market : OrderTypeKind::Limit;
        if (market) o->price = at;
        o->created = book.bar.minute;
        publish(book, *o, OrderStatus::Created, o->price);
        if (market) fill(book, id, offered(book), at);
    }

    void fill(Book& book, const std::string& id, Quantity offer, double price) {
        Order* o = find(book, id);
        if (o == nullptr || o->filled == o->quantity) return;
        const Order before = *o;
        const bool market = before.kind == OrderTypeKind::Market;
        const Quantity remaining = before.quantity - before.filled;
        Quantity can = closable(book, before.side, before.reduce);
        const Quantity quantity = std::min({offer, remaining, can});
        Quantity left = remaining;
        if (quantity > 0) {
            const double inside = std::min(std::max(price, book.bar.low), book.bar.high);
            const Quantity against = closable(book, before.side, true);
            o->filled += quantity;
            book.volume_left -= quantity;
            left = o->quantity - o->filled;
            book.net += before.side == Buy ? quantity : -quantity;
            fills.push_back(book.symbol + " " + text(units(quantity)) + " " +
                            std::string(zq_core::domain::name(before.side)) + " @" + text(inside) + " m" +
                            std::to_string(book.bar.minute) + (against > 0 ? " Close" : " Open"));
            publish(book, *o, OrderStatus::Created, inside);
            settle(book, id, quantity, against);
            can = closable(book, before.side, before.reduce);
        }
        if (market && before.reduce && left > 0 && !(can > 0)) cancel_order(book, id);
    }

    void settle(Book& book, const std::string& id, Quantity quantity, Quantity against) {
        Order* o = find(book, id);
        const Order order = *o;
        const auto sibling = std::exchange(o->sibling, std::nullopt);
        if (o->filled == o->quantity) erase(book, id);
        if (sibling) cancel_order(book, *sibling);
        const Quantity left = closable(book, order.side, true);
        if (against > 0 && !(left > 0)) {
            for (const Order& exit : std::vector<Order>(book.orders)) {
                if (exit.exit && exit.side == order.side) cancel_order(book, exit.id);
            }
        }
        const Quantity opened = quantity - (against - left);
        if ((order.take_profit || order.stop_loss) && opened > 0) book_exits(book, order, opened);
    }

    void book_exits(Book& book, const Order& entry, Quantity quantity) {
        const OrderSide side = zq_core::domain::opposite(entry.side);
        std::optional<std::string> take_profit, stop_loss;
        const auto book_exit = [&](OrderTypeKind kind, double price, std::optional<double> trigger) {
            const std::string id = "x" + std::to_string(++exits_);
            book_order(book, Order{id, side, kind, quantity, 0, price, trigger, true, book.bar.minute});
            find(book, id)->exit = true;
            return id;
        };
        if (entry.take_profit) take_profit = book_exit(OrderTypeKind::Limit, *entry.take_profit, std::nullopt);
        if (entry.stop_loss) {
            stop_loss = book_exit(OrderTypeKind::StopMarket, book.bar.close, entry.stop_loss);
            find(book, *stop_loss)->rises = entry.side == Sell;  // against the position, wherever the market is
        }
        if (take_profit && stop_loss) {
            find(book, *take_profit)->sibling = stop_loss;
            find(book, *stop_loss)->sibling = take_profit;
        }
    }

    std::map<std::string, Book> books_;
    int exits_ = 0;
};

const CurrencyPair eth{"ETH", "USDT"};

// The local trader over BTC and ETH, seen the way the reference writes what it does. Ids the trader generates
// (exits) are named "x1", "x2", ... in the order of their first update.
class Traded {
public:
    Traded() {
        auto params = backtest_params(1e9);
        params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear"};
        auto eth_info = btc_info();
        eth_info.symbol = eth;
        auto made =
            run(LocalTrader::create(std::move(params), symbol_info_from_table({{btc, btc_info()}, {eth, eth_info}})));
        EXPECT_TRUE(made.has_value()) << made.error().message();
        trader = *made;
        events = trader->subscribe_in_order();
    }

    void candle(const CurrencyPair& symbol, const Bar& bar) {
        auto row = kestrelon::trader::testing::candle(bar.minute, bar.low, bar.high, bar.close, units(bar.volume));
        row["open"] = text(bar.open);
        const auto updated = trader->update_now(row, symbol);
        ASSERT_TRUE(updated && updated->has_value());
        drain();
    }

    void place(const CurrencyPair& symbol, const Placement& p) {
        OrderRequest request;
        const double price = p.kind == OrderTypeKind::Limit || p.kind == OrderTypeKind::StopLimit ? p.price : 1.0;
        const auto direction = p.side == Buy ? Direction::Up : Direction::Down;
        switch (p.kind) {
            case OrderTypeKind::Market: request = market(p.id, p.side, units(p.quantity), price, p.reduce); break;
            case OrderTypeKind::StopMarket:
                request = order(p.id, p.side, OrderType::stop_market(direction, *p.trigger), units(p.quantity), price,
                                p.reduce, p.trigger);
                break;
            case OrderTypeKind::StopLimit:
                request = order(p.id, p.side, OrderType::stop_limit(direction, *p.trigger), units(p.quantity), price,
                                p.reduce, p.trigger);
                break;
            default: request = limit(p.id, p.side, units(p.quantity), price, p.reduce);
        }
        request.currency_pair = symbol;
        own_ids_.push_back(p.id);
        request = with_exits(std::move(request), p.take_profit, p.stop_loss);
        const auto placed = trader->place_order_now(std::move(request));
        ASSERT_TRUE(placed.has_value()) << placed.error().message();
        drain();
    }

    void cancel(const CurrencyPair& symbol, std::size_t index) {
        const OrderPool& pool = trader->order_pools().at(symbol);
        if (index >= pool.size()) return;
        auto it = pool.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(index));
        const auto cancelled = trader->cancel_order_now({symbol, ClientOrderId(it->second.id), std::nullopt});
        ASSERT_TRUE(cancelled.has_value()) << cancelled.error().message();
        drain();
    }

    std::vector<std::string> fills() const {
        // The reference writes them in the order they happened; the trader keeps them by symbol, so each symbol's
        // list is compared with the reference's fills of that symbol.
        std::vector<std::string> out;
        for (const auto& symbol : {btc, eth}) {
            for (const Trade& t : trader->state().trades.at(symbol)) {
                out.push_back(symbol.base + " " + text(t.quantity) + " " + std::string(zq_core::domain::name(t.side)) +
                              " @" + text(t.entry_price) + " m" + std::to_string((t.entry_time - start) / 1min) +
                              (t.trade_type == TradeType::Close ? " Close" : " Open"));
            }
        }
        return out;
    }

    std::vector<std::string> pool(const CurrencyPair& symbol) {
        std::vector<std::string> out;
        for (const auto& [sequence, slot] : trader->order_pools().at(symbol)) {
            const OrderPoolState& e = slot.state;
            const auto& o = e.associated_order_param;
            out.push_back(Reference::entry_text(label(slot.id), o.order_type.kind, o.price,
                                                e.stop ? std::optional(e.stop->trigger_price) : std::nullopt,
                                                filled_quantity(e), static_cast<int>((e.created_at - start) / 1min)));
        }
        return out;
    }

    std::vector<std::string> updates;
    std::shared_ptr<LocalTrader> trader;

private:
    std::string label(const std::string& id) {
        if (std::ranges::find(own_ids_, id) != own_ids_.end()) return id;
        const auto [it, added] = labels_.try_emplace(id, "x" + std::to_string(labels_.size() + 1));
        return it->second;
    }

    void drain() {
        while (auto event = events->try_recv()) {
            const auto* u = std::get_if<UnifiedOrderUpdate>(&*event);
            if (u == nullptr) continue;
            updates.push_back(u->symbol.base + " " + label(u->client_order_id) + " " +
                              std::string(zq_core::domain::name(u->status)) + " " + kind_name(u->order_type.kind) +
                              " filled " + text(u->filled_size) + " @" + text(u->price));
        }
    }

    std::optional<platform::async::BroadcastReceiver<TraderEvent>> events;
    std::vector<std::string> own_ids_;  // placed by the scenario
    std::map<std::string, std::string> labels_;
};

// The first difference of two lists of events, with the three events before it.
void expect_same(const std::vector<std::string>& traded, const std::vector<std::string>& reference, const char* what) {
    const auto [got, wanted] = std::ranges::mismatch(traded, reference);
    if (got == traded.end() && wanted == reference.end()) return;
    const auto at = static_cast<std::size_t>(got - traded.begin());
    std::string context;
    for (std::size_t i = at < 3 ? 0 : at - 3; i < at; ++i) context += "  " + traded[i] + "\n";
    ADD_FAILURE() << what << " differ at " << at << " (after\n"
                  << context << ")\n  trader:    " << (got == traded.end() ? "(none)" : *got)
                  << "\n  reference: " << (wanted == reference.end() ? "(none)" : *wanted);
}

// The reference's fills of one symbol, in order.
std::vector<std::string> by_symbol(const std::vector<std::string>& fills) {
    std::vector<std::string> out;
    for (const char* symbol : {"BTC ", "ETH "}) {
        for (const std::string& f : fills)
            if (f.starts_with(symbol)) out.push_back(f);
    }
    return out;
}

// A random scenario: candles of the two symbols in turn, each followed by a few placements around its close and
// now and then a cancel. Prices are whole numbers, so candles often touch an order's price or trigger exactly.
class Scenario {
public:
    explicit Scenario(std::uint32_t seed) : random_(seed) {}

    void run_steps(int steps) {
        double close[2] = {100, 200};
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE(::testing::Message() << "step " << step);
            const int s = pick(0, 1);
            const std::string name = s == 0 ? "BTC" : "ETH";
            const CurrencyPair& symbol = s == 0 ? btc : eth;
            Bar bar;
            bar.minute = step + 1;
            bar.open = close[s] + pick(-1, 1);
            bar.close = std::max(10.0, bar.open + pick(-3, 3));
            bar.low = std::min(bar.open, bar.close) - pick(0, 2);
            bar.high = std::max(bar.open, bar.close) + pick(0, 2);
            const Quantity volumes[] = {0, 300, 1000, 2500, 50'000};
            bar.volume = volumes[pick(0, 4)];
            close[s] = bar.close;
            reference.candle(name, bar);
            traded.candle(symbol, bar);
            if (started_[s]++ == 0) continue;  // the first candle gives the symbol its price

            for (int n = pick(0, 3); n > 0; --n) {
                const Placement p = placement(bar.close);
                reference.place(name, p);
                traded.place(symbol, p);
            }
            if (pick(0, 5) == 0) {
                const auto index = static_cast<std::size_t>(pick(0, 10));
                reference.cancel(name, index);
                traded.cancel(symbol, index);
            }
            expect_same(traded.updates, reference.updates, "order updates");
            expect_same(traded.pool(btc), reference.pool("BTC"), "BTC pools");
            expect_same(traded.pool(eth), reference.pool("ETH"), "ETH pools");
            if (::testing::Test::HasFailure()) return;
        }
        expect_same(traded.fills(), by_symbol(reference.fills), "fills");
        EXPECT_GT(reference.fills.size(), 10u);  // the scenario did trade
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    Placement placement(double close) {
        Placement p;
        p.id = "o" + std::to_string(++placed_);
        p.side = pick(0, 1) == 0 ? Buy : Sell;
        const Quantity quantities[] = {1, 500, 1000, 1500, 3000};
        p.quantity = quantities[pick(0, 4)];
        p.reduce = pick(0, 3) == 0;
        const double away = pick(0, 4);
        const double toward = p.side == Buy ? -1 : 1;  // a buy's limit below the close, a sell's above
        switch (pick(0, 4)) {
            case 0: p.kind = OrderTypeKind::Market; break;
            case 1:
            case 2:
                p.kind = OrderTypeKind::Limit;
                p.price = close + toward * away;
                break;
            case 3:
                p.kind = OrderTypeKind::StopMarket;
                p.trigger = close + (pick(0, 1) == 0 ? -away : away);
                break;
            default:
                p.kind = OrderTypeKind::StopLimit;
                p.trigger = close + (pick(0, 1) == 0 ? -away : away);
                p.price = *p.trigger + pick(-1, 1);
        }
        if (!p.reduce && pick(0, 1) == 0) {
            const double gain = p.side == Buy ? 1 : -1;
            if (pick(0, 2) != 0) p.take_profit = close + gain * pick(1, 5);
            if (pick(0, 2) != 0) p.stop_loss = close - gain * pick(1, 5);
        }
        return p;
    }

    std::mt19937 random_;
    int placed_ = 0;
    int started_[2] = {0, 0};
    Reference reference;
    Traded traded;
};

TEST(CandlePass, AgreesWithAWalkOverEveryOrderOnRandomScenarios) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Scenario scenario(seed);
        scenario.run_steps(160);
        if (::testing::Test::HasFailure()) return;
    }
}

// An order whose price or trigger equals the candle's low or high is reached; a cent beyond it is not.
using Edges = LocalTraderTest;

TEST_F(Edges, PricesAtTheCandlesEdgeAreReached) {
    struct Case {
        const char* what;
        OrderRequest request;
        double low, high;
        bool fills;
    };
    const Case cases[] = {
        {"buy limit at the low", limit("o", Buy, 1, 95), 95, 99, true},
        {"buy limit a cent below the low", limit("o", Buy, 1, 94.99), 95, 99, false},
        {"sell limit at the high", limit("o", Sell, 1, 105), 101, 105, true},
        {"sell limit a cent above the high", limit("o", Sell, 1, 105.01), 101, 105, false},
        {"stop at the low", stop_market("o", Buy, 1, 95, 100, false), 95, 99, true},
        {"stop a cent below the low", stop_market("o", Buy, 1, 94.99, 100, false), 95, 99, false},
        {"stop at the high", stop_market("o", Buy, 1, 105, 100, false), 101, 105, true},
        {"stop a cent above the high", stop_market("o", Buy, 1, 105.01, 100, false), 101, 105, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(1e6);
        feed(candle(0, 99, 101, 100, 10));
        // Orders on both sides of the one tried, that the candle does not reach.
        for (int i = 1; i <= 20; ++i) {
            place(limit("below-" + std::to_string(i), Buy, 1, 95 - i));
            place(limit("above-" + std::to_string(i), Sell, 1, 105 + i, false));
            place(stop_market("stop-" + std::to_string(i), Buy, 1, 105 + i, 100, false));
        }
        place(c.request);
        auto bar = candle(1, c.low, c.high, (c.low + c.high) / 2, 10);
        feed(std::move(bar));
        EXPECT_EQ(history().size(), c.fills ? 1u : 0u);
        EXPECT_EQ(pool().contains("o"), !c.fills);
        EXPECT_EQ(pool().size(), c.fills ? 60u : 61u);
    }
}

}  // namespace
}  // namespace trader_candle_pass_test
}  // namespace kestrelon::trader::testing
