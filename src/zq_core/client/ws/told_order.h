#pragma once

// The order of what a private stream tells of each thing (a position, a coin's balance), by the venue's own stamp of
// each record: its time, its sequence. A record stamped before one told of the same thing tells what no longer holds,
// and one of the same stamp and the same figures is that record pushed again: both are left out, at DEBUG. A record
// the venue stamps with neither is not judged. For every venue whose pushes carry their time or sequence: its
// conversion names each record's thing and stamp, and keeps the records `news` takes (push_records.h: convert_records'
// `keep`, record_listeners.h: unify_records' `stamps`).
//
//     ToldOrder<UnifiedPosition> told;   // one per stream, held by its conversion
//     if (told.news({target, client_id, "position"}, {"BTCUSDT/0", {updated_ms, seq}}, unified)) kept.push_back(...);
//
// It keeps one entry per thing told (the account's instruments, its coins): what it holds does not grow with the
// stream's age. Not synchronised: the stream's conversion runs one push at a time.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zq_core::client::ws {

// The venue's stamp of a record: the time of what it tells (milliseconds) and its sequence number; 0: none given.
struct PushStamp {
    std::uint64_t time_ms = 0;
    std::uint64_t sequence = 0;

    bool given() const { return time_ms != 0 || sequence != 0; }
};

// How `a` stands to `b`: by their times where both carry one and these differ, else by their sequences where both
// carry one; equivalent otherwise.
std::weak_ordering compare_stamps(PushStamp a, PushStamp b);

// What a record is of (the venue's names of the thing: "BTCUSDT/0") and its stamp.
struct RecordStamp {
    std::string of;
    PushStamp stamp;
};

// The lines of the records left out: their target, the client's id, what they call a record ("position").
struct OrderLines {
    std::string_view log_target;
    std::string_view client_id;
    std::string_view noun;
};

// DEBUG "[<id>]: A <noun> of <of> stamped <stamp> is left out: one stamped <told> was told before" (`again`: "... is
// the one told before, pushed again").
void log_left_out(const OrderLines& lines, const RecordStamp& record, PushStamp told, bool again);

template <class T>
class ToldOrder {
public:
    // Whether `record` (its unified form `told`), of what `stamped` names, is news: stamped after what was told of the
    // same thing, or as late with other figures, or not stamped. What was told moves on to it; one left out is said.
    bool news(const OrderLines& lines, const RecordStamp& stamped, const T& record) {
        if (!stamped.stamp.given()) return true;
        const auto last = last_.find(stamped.of);
        if (last == last_.end()) {
            last_.emplace(stamped.of, Last{stamped.stamp, record});
            return true;
        }
        const std::weak_ordering order = compare_stamps(stamped.stamp, last->second.stamp);
        if (order < 0 || (order == 0 && record == last->second.record)) {
            log_left_out(lines, stamped, last->second.stamp, order == 0);
            return false;
        }
        last->second = Last{stamped.stamp, record};
        return true;
    }

private:
    struct Last {
        PushStamp stamp;
        T record;
    };
    std::unordered_map<std::string, Last> last_;
};

}  // namespace zq_core::client::ws
