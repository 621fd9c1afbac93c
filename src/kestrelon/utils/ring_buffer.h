#pragma once

// A bounded buffer keeping the latest values of one topic, oldest first. Pushing onto a full buffer first
// drops the oldest value, so the size never exceeds the capacity. Not synchronised: its owner (the runtime's
// data loop) is the only user.

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "kestrelon/utils/data_row.h"
#include "platform/text/debug.h"

namespace kestrelon::utils {

template <class T>
class RingBuffer {
public:
    using const_iterator = typename std::deque<T>::const_iterator;

    // A capacity of zero is taken as one: a buffer always holds its latest value.
    explicit RingBuffer(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

    void push(T value) {
        if (values_.size() == capacity_) values_.pop_front();
        values_.push_back(std::move(value));
    }

    // Puts `value` before the value at `index` (at the end for `size()`); a full buffer then drops its oldest value,
    // which is `value` itself when `index` is 0. Whether `value` stays.
    bool insert(std::size_t index, T value) {
        if (values_.size() == capacity_) {
            if (index == 0) return false;
            values_.pop_front();
            --index;
        }
        values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
        return true;
    }

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    bool is_full() const { return values_.size() == capacity_; }

    // Oldest and latest value; the buffer must not be empty.
    const T& front() const { return values_.front(); }
    const T& back() const { return values_.back(); }
    const T& operator[](std::size_t index) const { return values_[index]; }

    const_iterator begin() const { return values_.begin(); }
    const_iterator end() const { return values_.end(); }

    void clear() { values_.clear(); }

private:
    std::size_t capacity_;
    std::deque<T> values_;
};

// The runtime's buffers: one per topic.
using RingBuffers = std::map<std::string, RingBuffer<DataRow>>;

}  // namespace kestrelon::utils

// [a, b, c], oldest first.
template <class T>
struct platform::text::Debug<kestrelon::utils::RingBuffer<T>> {
    static void write(std::string& out, const kestrelon::utils::RingBuffer<T>& buffer) {
        DebugList(out).entries(buffer).finish();
    }
};
