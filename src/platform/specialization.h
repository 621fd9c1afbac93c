#pragma once

// Whether a type is a specialization of a template of types (`std::optional<int>` of `std::optional`,
// `std::vector<T, A>` of `std::vector`), for the code that treats a type by its kind: the JSON records' optional
// members and the descriptions of records and variants, the figures held in a record's optionals, lists and variants.

#include <type_traits>

namespace platform {

template <class T, template <class...> class Template>
struct IsSpecialization : std::false_type {};
template <template <class...> class Template, class... Args>
struct IsSpecialization<Template<Args...>, Template> : std::true_type {};

template <class T, template <class...> class Template>
inline constexpr bool is_specialization_v = IsSpecialization<T, Template>::value;

}  // namespace platform
