#pragma once

// A list read element by element, so that an element that does not read costs only itself: the elements that read
// make the list, in their order; each that does not is set aside in `unread` with its place, the member the reader
// refused (if any), the error and a copy of the element. Meant for the lists of records an exchange pushes, where
// one record the reader refuses (a value the exchange has started to send otherwise) must not take the others of
// its push with it.
//
//     struct Push { std::string id; json::PartialList<Order> data; };   // data: field(&Push::data, "data")
//     for (const UnreadElement& unread : push->data.unread)
//         log("order {} not read: {}", unread.text_member("orderId"), unread.reason());
//
// A value that is not an array fails as a std::vector's reader does. Written and shown (debug form) as the elements
// that read; compared with what was set aside too.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/free_value.h"
#include "platform/json/read.h"
#include "platform/json/write.h"
#include "platform/text/debug.h"

namespace platform::json {

// An element of a PartialList that did not read.
struct UnreadElement {
    std::size_t index = 0;  // its place in the array
    std::string member;     // the key of the element's member the error arose in; empty for the element as a whole
    Error error;
    Value element;  // as it was sent

    // The element's member `key` when it is a string or a whole number not below zero (its decimal text), else "":
    // what names the record (an order id, a symbol).
    std::string text_member(std::string_view key) const;
    // What was wrong: "`cumExecQty`: invalid type: integer `5`, expected a string", "missing field `orderId`".
    std::string reason() const;

    friend bool operator==(const UnreadElement&, const UnreadElement&) = default;
};

namespace detail {
UnreadElement unread_element(std::size_t index, ValueRef element, Error error);
}  // namespace detail

template <class T>
struct PartialList : std::vector<T> {
    using std::vector<T>::vector;
    std::vector<UnreadElement> unread;

    // How many elements the array held: those that read and those set aside (a page's length as the venue sent it).
    std::size_t array_size() const { return this->size() + unread.size(); }

    friend bool operator==(const PartialList& a, const PartialList& b) {
        return static_cast<const std::vector<T>&>(a) == static_cast<const std::vector<T>&>(b) && a.unread == b.unread;
    }
};

template <Readable T>
requires std::default_initializable<T>
struct Reader<PartialList<T>> {
    static std::string_view expecting() { return "a sequence"; }
    static Result read(ValueRef v, PartialList<T>& out) {
        if (!v.is_array()) return std::unexpected(detail::type_error(v, expecting()));
        out.clear();
        out.unread.clear();
        out.reserve(v.size());
        std::size_t index = 0;
        for (ValueRef element : v) {
            T item{};
            if (auto r = Reader<T>::read(element, item)) {
                out.push_back(std::move(item));
            } else {
                out.unread.push_back(detail::unread_element(index, element, std::move(r.error())));
            }
            ++index;
        }
        return {};
    }
};

template <Writable T>
struct Writer<PartialList<T>> {
    static void write(Output& out, const PartialList<T>& list) {
        Writer<std::vector<T>>::write(out, static_cast<const std::vector<T>&>(list));
    }
};

}  // namespace platform::json

template <class T>
struct platform::text::Debug<platform::json::PartialList<T>> {
    static void write(std::string& out, const platform::json::PartialList<T>& list) {
        platform::text::write_debug(out, static_cast<const std::vector<T>&>(list));
    }
};
