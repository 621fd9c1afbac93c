#pragma once

// Debug forms of the standard containers other than vectors (deques, arrays, spans, maps, sets), tuples, the
// unit value, owning pointers and durations. Separate from platform/text/debug.h, which most files include,
// so that only the files showing these types read the headers they need.

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "platform/text/debug.h"
#include "platform/text/duration.h"

namespace platform::text {

// The unit value `()`.
template <>
struct Debug<std::monostate> {
    static void write(std::string& out, const std::monostate&) { out.append("()"); }
};

template <class T, class A>
struct Debug<std::deque<T, A>> {
    static void write(std::string& out, const std::deque<T, A>& value) { DebugList(out).entries(value).finish(); }
};

template <class T, std::size_t N>
struct Debug<std::array<T, N>> {
    static void write(std::string& out, const std::array<T, N>& value) { DebugList(out).entries(value).finish(); }
};

template <class T, std::size_t E>
struct Debug<std::span<T, E>> {
    static void write(std::string& out, const std::span<T, E>& value) { DebugList(out).entries(value).finish(); }
};

template <class K, class V, class C, class A>
struct Debug<std::map<K, V, C, A>> {
    static void write(std::string& out, const std::map<K, V, C, A>& value) { DebugMap(out).entries(value).finish(); }
};

template <class K, class V, class H, class Eq, class A>
struct Debug<std::unordered_map<K, V, H, Eq, A>> {
    static void write(std::string& out, const std::unordered_map<K, V, H, Eq, A>& value) {
        DebugMap(out).entries(value).finish();
    }
};

template <class T, class C, class A>
struct Debug<std::set<T, C, A>> {
    static void write(std::string& out, const std::set<T, C, A>& value) { DebugSet(out).entries(value).finish(); }
};

template <class T, class H, class Eq, class A>
struct Debug<std::unordered_set<T, H, Eq, A>> {
    static void write(std::string& out, const std::unordered_set<T, H, Eq, A>& value) {
        DebugSet(out).entries(value).finish();
    }
};

template <class... Ts>
struct Debug<std::tuple<Ts...>> {
    static void write(std::string& out, const std::tuple<Ts...>& value) {
        if constexpr (sizeof...(Ts) == 0) {
            out.append("()");
        } else {
            DebugTuple tuple(out, "");
            std::apply([&](const auto&... items) { (tuple.field(items), ...); }, value);
            tuple.finish();
        }
    }
};

// Owning pointers show their pointee; an empty one shows as `null`.
template <class T, class D>
struct Debug<std::unique_ptr<T, D>> {
    static void write(std::string& out, const std::unique_ptr<T, D>& value) {
        if (value) {
            write_debug(out, *value);
        } else {
            out.append("null");
        }
    }
};

template <class T>
struct Debug<std::shared_ptr<T>> {
    static void write(std::string& out, const std::shared_ptr<T>& value) {
        if (value) {
            write_debug(out, *value);
        } else {
            out.append("null");
        }
    }
};

template <class Rep, class Period>
struct Debug<std::chrono::duration<Rep, Period>> {
    static void write(std::string& out, const std::chrono::duration<Rep, Period>& value) {
        write_chrono_duration_debug(out, value);
    }
};

}  // namespace platform::text
