#pragma once

// The fast read of a history answer: the body's JSON read straight into rows, without the value tree, while
// the body is still arriving.
//
//     HistoryRowsReader reader;
//     reader.add(piece);                   // as the pieces arrive: reads every row complete so far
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
    // Room for a body of `length` bytes (as announced; capped), so it is not copied as it grows.
    void reserve(std::size_t length);
    // Appends the next bytes of the body and reads on.
    void add(std::string_view bytes);
    // The body has ended: true with the rows in `out`, or false.
    bool finish(HistoryRows& out);
    // Every byte added.
    const std::string& body() const { return body_; }

private:
    enum class State { Open, Key, FirstRow, NextRow, AfterTopic, End, Failed };
    enum class Step { Done, Starved, Failed };

    void read_on(bool last);
    Step step();
    bool row();
    void skip_space();
    bool take(char c);
    bool text(std::string_view& out);
    Step failed() const { return starved_ ? Step::Starved : Step::Failed; }

    std::string body_;
    std::size_t offset_ = 0;  // where the next step starts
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
