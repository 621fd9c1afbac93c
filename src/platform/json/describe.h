#pragma once

// The one customization point for described types: `Describe<T>` holds
//     static constexpr auto description = record<T>(...) | enumeration<T>(...) | variants<T>(...);
// from which reading, writing and the debug form are derived (see record.h, enumeration.h, variant.h).

namespace platform::json {

template <class T>
struct Describe;

template <class T>
concept HasDescription = requires {
    Describe<T>::description;
};

}  // namespace platform::json
