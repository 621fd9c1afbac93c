#pragma once

// What the exchange trader knows of its account's orders: the last update it delivered of each order, so that an
// update the exchange sends again is delivered once and one older than what was delivered is not delivered, the
// orders it placed itself that the order stream has not reported yet, and those it is sending, whose answer has not
// come (or said nothing of the order: it may have been placed). The unfinished ones are what is looked up over REST
// after the order stream was down.
//
//     OrderLedger ledger;
//     ledger.start();                               // the order stream is open: from now on placements are kept
//     if (ledger.admit(update) == Admission::News) publish(update);   // news, a repeat or a stale update
//     ledger.sending(as_sent(request));             // before each placement goes out
//     ledger.placed(as_placed(request, response));  // after its answer (ledger.unsent(id) after a failure,
//                                                   // ledger.unanswered(id) when it may have been placed)
//
// Safe to use from several tasks at once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestrelon/trader/exchange/order_table.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/order_response.h"
#include "zq_core/utils/decimal.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {

// An order as the ledger knows it: its last update, and whether that came from the exchange (reported) or is the
// trader's own placement.
struct KnownOrder {
    zq_core::domain::UnifiedOrderUpdate last;
    bool reported = false;
    // False for an order being sent, whose answer has not come: known by its client order id alone.
    bool answered = true;
    // For one being sent: its answer will not come (it may have been placed: MaybeSent).
    bool may_have_been_sent = false;
    // The executions whose fills were delivered, by the exchange's ids: `last`'s filled figures are what they add
    // up to, with what was known only from the order's figures (before the trader watched the account, or a part no
    // execution explained).
    std::unordered_set<std::string> fill_ids;
    // What of `last`'s filled quantity was delivered since the trader watched the account without an execution
    // naming it (a stream that names none, a part known only from the order's figures): the oldest executions not
    // delivered by id explain it, when a list names them later.
    double unnamed = 0.0;
    // What the order had filled when the trader read its account's open orders as the stream opened, the time of
    // that read (0: not read so) and of the stream's subscription before it; and what of it the trader takes as
    // filled before the stream was subscribed (`before`, for `before_value`): the read's figure less what the
    // exchange has told since of the fills after the subscription, each of which is the trader's
    // (OrderLedger::limit_filled_before). The fills that `before` counts are not the trader's to deliver or book.
    double read_filled = 0.0;
    zq_core::domain::UtcTime read_at{};
    zq_core::domain::UtcTime subscribed_at{};
    double before = 0.0;
    std::optional<double> before_value;
    // What `before` gave back of an order that had ended: the stream's executions it counted come after the end,
    // and each adds to `last`'s filled figures again, up to what they were at the end.
    double after_end = 0.0;

    bool delivered(const std::string& fill_id) const;
    // Whether `before` counts `fill`, one listed over REST: what the order had filled after it (filled_after) is
    // within that figure; where the execution does not tell it, it executed before the read.
    bool counted_by_read(const zq_core::domain::UnifiedFill& fill) const;
};

// What the ledger keeps of a finished order once it lets its record go (order_table.h): its end, which every later
// update of the order comes after, a repeat of the exchange's push of its executions or of its end among them.
struct EndedOrder {
    explicit EndedOrder(const KnownOrder& known) : status(known.last.status) {}

    zq_core::domain::OrderStatus status;
};

// The key of the order of `fill` (order_table.h, `order_key`): the exchange's id, the client's id when it names none.
inline const std::string& order_key(const zq_core::domain::UnifiedFill& fill) {
    return fill.exchange_order_id.value.empty() ? fill.client_order_id.value : fill.exchange_order_id.value;
}

// What the order of `fill` had filled after it, as the execution tells it (its order's quantity less what it left),
// where those figures agree with the execution's own: at least its quantity, at most the order's quantity. None
// otherwise: figures that contradict each other tell nothing of the order.
std::optional<double> filled_after(const zq_core::domain::UnifiedFill& fill);

// What an order update is to the ledger.
enum class Admission : std::uint8_t {
    News,    // delivered and recorded
    Repeat,  // the last delivered state again
    Stale,   // older than what was delivered: less filled, or after the order had ended
};

class OrderLedger {
public:
    // A finished order is remembered whole until `forget_finished_before` lets it go, and its end (EndedOrder) until
    // the later cutoff that call names, so that a late repeat of its pushes is still recognised; the ends of the
    // latest `ended_kept` orders at most (order_table.h).
    explicit OrderLedger(std::size_t ended_kept = kEndedOrdersRemembered) : orders_(ended_kept) {}

    // Placements are kept from now on (before, nobody would ever report them).
    void start();

    // What `update` is: a repeat when it reports the fill of an execution delivered already (its `fill_id`), or
    // when it reports none and has the order's last delivered status, cumulative filled size, size and price (the
    // same push again; an amendment changes size or price); stale when it reports less filled than the last
    // delivered update, or comes after one that ended the order (filled, cancelled, rejected, deactivated; of an
    // order whose record was let go, every update but its end told again, which is a repeat); news
    // otherwise, and then recorded (with its execution). An execution told after the end is news where the read
    // had counted it as filled before (KnownOrder::after_end): it keeps the order's status. What the trader placed
    // itself is no delivered update.
    // `before`, when given, receives the order's last delivered update before a news (none: nothing delivered).
    Admission admit(const zq_core::domain::UnifiedOrderUpdate& update,
                    std::optional<zq_core::domain::UnifiedOrderUpdate>* before = nullptr);

    // An open order of the account that had filled `listed`'s figures when the trader read it (at `listed`'s
    // updated time), its stream subscribed at `subscribed_at`: taken as delivered, so that the fills that follow add
    // to it, and the executions that figure counts are not delivered again. An order known already is left as it is.
    void filled_before(const zq_core::domain::UnifiedOrderUpdate& listed, zq_core::domain::UtcTime subscribed_at);
    // The order stream told of the order of `key`, which the trader read as it had filled something, that it had
    // filled no more than `filled` (for `value`) when the stream was subscribed: each fill the stream tells is the
    // trader's, so only that much is taken as filled before (KnownOrder::before), and what was delivered of the order
    // counts that much less. An order left with nothing filled before and nothing delivered is one the stream has not
    // told of yet: its next update announces it. Nothing changes where `filled` is not below `before`.
    void limit_filled_before(const std::string& key, double filled, std::optional<double> value);
    // The same for `fill`, an execution not delivered yet of an order the trader read so, where it is the trader's:
    // told by the order stream (`pushed`), or listed over REST with a time after the stream's subscription (its push
    // was lost, the stream down meanwhile). The read counts no more than what the order had filled before it: what
    // it tells its order had filled after it, less its quantity; without those figures, where the read counted it by
    // its time, the read's figure less its quantity. What the read no longer counts (0: nothing changed).
    double limit_filled_before(const zq_core::domain::UnifiedFill& fill, bool pushed);
    // Sets `update`'s figures of what its order had filled before the trader watched the account, for an order the
    // trader read so (none else): what the trader books of it is only what it reports beyond them.
    void mark_filled_before(zq_core::domain::UnifiedOrderUpdate& update) const;

    // An order this trader is sending (with a client order id), until its answer: `placed` or `unsent`. Should the
    // order stream be down meanwhile, the push announcing the order may be lost: the open orders asked then find it
    // by its client order id. Ignored before `start`.
    void sending(zq_core::domain::UnifiedOrderUpdate as_sent);
    // An order this trader placed, unless the exchange has reported it already; ignored before `start`.
    void placed(zq_core::domain::UnifiedOrderUpdate as_placed);
    // An order being sent whose sending failed; also one that may have been placed once the exchange is found not
    // to know it.
    void unsent(const std::string& client_order_id);
    // An order being sent whose answer did not say what became of it (it may have been placed): still looked for by
    // its client order id after an outage, until it is reported or `unsent`.
    void unanswered(const std::string& client_order_id);

    // The orders whose last known state is unfinished (not filled, cancelled, rejected or deactivated), and those
    // being sent.
    std::vector<KnownOrder> unfinished() const;

    // What the ledger knows of the order of `key` (its exchange id, or client order id while it has none).
    std::optional<KnownOrder> find(const std::string& key) const;
    // The end of the finished order of `key` whose record the ledger has let go (what it keeps to tell a repeat of
    // its pushes: every update of it is one, or older); none for an order whose record it holds, or that it does not
    // know.
    std::optional<zq_core::domain::OrderStatus> released_end(const std::string& key) const;
    // The symbols of every order it knows (finished ones up to the bound) and of those being sent.
    std::vector<zq_core::domain::CurrencyPair> symbols() const;

    // Forgets an order whose fate is unknown: its next update is news.
    void forget(const zq_core::domain::UnifiedOrderUpdate& order);
    // Lets go the records of the orders that finished before `cutoff` (this machine's clock), whose lists nothing
    // reads again, and the ends of those that finished before `ended_cutoff`, whose pushes the exchange repeats no
    // more (of all but the latest `ended_kept` as well). How many ends the count let go before `ended_cutoff`.
    std::size_t forget_finished_before(zq_core::domain::UtcTime cutoff, zq_core::domain::UtcTime ended_cutoff);

private:
    void record(const std::string& key, KnownOrder order);
    void lower_filled_before(KnownOrder& known, double filled, std::optional<double> value);

    mutable std::mutex mutex_;
    bool started_ = false;
    OrderTable<KnownOrder, EndedOrder> orders_;
    struct Sending {
        zq_core::domain::UnifiedOrderUpdate order;
        bool may_have_been_sent = false;
    };
    std::unordered_map<std::string, Sending> sending_;  // by client order id
};

// What an order update adds to its order's fills: the quantity, and the price that part traded at.
struct BookedFill {
    double quantity = 0.0;
    double price = 0.0;
};

// What the trader has booked of each order's fills. An update reports the order's cumulative filled size, so each
// is booked by its increment over what the order's earlier updates booked, whatever the order's type and status: a
// partial fill and then the rest book the order's size once, an update that repeats the last one books nothing,
// and a fill first reported by the update that cancels the order is booked. What an update marks as filled before
// the trader watched the account (`UnifiedOrderUpdate::filled_before`) is never booked: the order's first update
// books only what it reports beyond it, and a later update that marks less gives the difference back to be booked
// (the order stream told those fills). Finished orders are remembered until `forget_finished_before` lets them go,
// later than the order stream's ledger lets their records go: an update it delivers (a late repeat of an order's end
// is none) never finds its order's booking forgotten.
//
// The increment is priced by the order's filled value: the change of the value over the change of the quantity
// (the other way round for inverse contracts, whose value is in the base coin), in exact decimals, so 0.004 filled
// for 104 and then 0.01 for 259.7 books 0.004 at 26000 and 0.006 at 25950. The value is the update's
// `filled_value` where the exchange reports one, else its average price times its filled size (the size over the
// price for inverse contracts). Where that gives no price above zero, the update's own price is taken.
//
// Safe to use from several tasks at once.
class BookedFills {
public:
    BookedFills() = default;

    // What `update` reports filled beyond what was booked of its order, now counted as booked, and its price; a
    // quantity of 0 when it reports nothing new.
    BookedFill book(const zq_core::domain::UnifiedOrderUpdate& update);
    // Forgets the finished orders that finished before `cutoff` (this machine's clock).
    void forget_finished_before(zq_core::domain::UtcTime cutoff);

private:
    // The order's figures as booked, what was filled before the trader watched the account included (`before`).
    struct Booked {
        double quantity = 0.0;
        std::optional<zq_core::utils::Decimal> value = zq_core::utils::Decimal();  // none once it could not be read
        double before = 0.0;
        std::optional<zq_core::utils::Decimal> before_value = zq_core::utils::Decimal();
    };

    std::mutex mutex_;
    OrderTable<Booked, NothingKept> orders_;
};

// The order's filled value as `update` reports it: its own figure (for inverse contracts as exact as their average
// price gives it), else its average price times its filled size (the size over the price for inverse
// contracts). None without a decimal form.
std::optional<zq_core::utils::Decimal> filled_value_of(const zq_core::domain::UnifiedOrderUpdate& update);

// The value of `quantity` filled at `price`: their product, the quantity over the price for inverse contracts
// (whose value is in the base coin). None where it overflows.
std::optional<zq_core::utils::Decimal> fill_value(const zq_core::utils::Decimal& quantity,
                                                  const zq_core::utils::Decimal& price, bool inverse);
// The price `quantity` filled at for `value`: the value over the quantity (the other way round for inverse
// contracts). None unless it is a number above zero.
std::optional<double> fill_price(double quantity, const zq_core::utils::Decimal& value, bool inverse);

// The order as being sent: the request's terms and client order id, nothing filled, created now.
zq_core::domain::UnifiedOrderUpdate as_sent(const zq_core::domain::OrderRequest& request,
                                            zq_core::domain::Exchange exchange);

// The order as just placed: the request's terms, the answer's ids, nothing filled, created now.
zq_core::domain::UnifiedOrderUpdate as_placed(const zq_core::domain::OrderRequest& request,
                                              const zq_core::domain::OrderResponse& response,
                                              zq_core::domain::Exchange exchange);

// Whether the order's size is an estimate: a spot market buy, ordered in the quote coin, whose size in the base coin
// is that amount over a price. What it fills may exceed that size, and its fills tell it better.
bool is_quote_sized(const zq_core::domain::UnifiedOrderUpdate& order);

using zq_core::domain::is_finished;

}  // namespace kestrelon::trader

// Its enumerator's name ("News"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::Admission> {
    static void write(std::string& out, kestrelon::trader::Admission value) {
        static constexpr std::string_view names[] = {"News", "Repeat", "Stale"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};
