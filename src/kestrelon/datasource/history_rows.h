#pragma once

// The fast read of a history answer: the body's JSON read straight into rows, without the value tree, while
// the body is still arriving. Each piece is read where it lies; only a step cut by a piece boundary is read
// from a small stitched copy.
//
//     HistoryRowsReader reader;
//     reader.add(std::move(piece));        // as the pieces arrive: reads every row complete so far
//     if (reader.finish(rows)) ...         // the body has ended: the rows, or false and
//     ... reader.body() ...                // the whole body for the general reader

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/utils/data_row.h"

namespace kestrelon::datasource {

using HistoryRows = std::map<std::string, std::vector<utils::DataRow>>;

// Reads `{"<topic>": [{"<key>": "<text>", ...}, ...], ...}` (a repeated topic or key keeps its last value).
// Anything else — a syntax fault, a value that is not text, another shape, an object with an "_error"
// member — makes `finish` false; the caller then reads `body()` the general way, which names the fault.
class HistoryRowsReader {
public:
    // Takes the next bytes of the body and reads on.
    void add(std::string piece);
    void add(std::string_view bytes) { add(std::string(bytes)); }
    // The body has ended: true with the rows in `out`, or false.
    bool finish(HistoryRows& out);
    // Every byte added, in one piece.
    std::string body() const;

private:
    enum class State { Open, Key, FirstRow, NextRow, AfterTopic, End, Failed };
    enum class Step { Done, Starved, Failed };

    void read_piece(std::string_view data, bool last);
    std::size_t run(const char* base, std::size_t begin, std::size_t size, std::size_t stop_at, bool last,
                    bool& starved);
    Step step();
    bool row();
    void skip_space();
    bool take(char c);
    bool text(std::string_view& out);
    Step failed() const { return starved_ ? Step::Starved : Step::Failed; }

    std::vector<std::string> pieces_;  // the body as it came
    std::size_t size_ = 0;
    std::string carry_;  // the bytes of a step that the last piece cut short
    State state_ = State::Open;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    bool starved_ = false;  // the step ran out of bytes
    std::string topic_;
    std::vector<utils::DataRow> rows_;
    HistoryRows out_;
    std::deque<std::string> held_;  // unescaped texts of the row being read (the builder only views them)
    utils::DataRowBuilder builder_;
};

// The whole body at once.
bool read_history_rows(std::string_view body, HistoryRows& out);

}  // namespace kestrelon::datasource
