#pragma once

// A described record's reader is a template: every unit that reads the record compiles the reader of each of its
// fields again. A record read in several units (its library's operations and conversions, its tests) has its
// reader compiled once instead: the record's library declares it beside the description, and one unit of that
// library instantiates it.
//
//     KN_JSON_EXTERN_READER(ri_vevizidav::okx::models::GetOrderResult);     // in a header every reader includes
//     KN_JSON_INSTANTIATE_READER(ri_vevizidav::okx::models::GetOrderResult);  // in one unit of the library
//
// Both take the record's full name (at namespace scope, outside any namespace). A unit that reads the record
// without seeing the declaration compiles its own copy, as before.

#include <string_view>

#include "platform/json/record.h"

#define KN_JSON_EXTERN_READER(...)                                                                    \
    extern template ::platform::json::Result platform::json::detail::read_record_object<__VA_ARGS__>( \
        ::platform::json::ValueRef, __VA_ARGS__&, bool);                                              \
    extern template ::platform::json::Result platform::json::detail::read_record_array<__VA_ARGS__>(  \
        ::platform::json::ValueRef, __VA_ARGS__&, std::string_view)

#define KN_JSON_INSTANTIATE_READER(...)                                                        \
    template ::platform::json::Result platform::json::detail::read_record_object<__VA_ARGS__>( \
        ::platform::json::ValueRef, __VA_ARGS__&, bool);                                       \
    template ::platform::json::Result platform::json::detail::read_record_array<__VA_ARGS__>(  \
        ::platform::json::ValueRef, __VA_ARGS__&, std::string_view)
