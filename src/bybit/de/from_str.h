#pragma once

// The number readers of the private stream's records: numbers Bybit writes as JSON strings. They are the core's
// readers (one implementation), whose grammar is the stream's: a JSON string only (a JSON number or null is
// refused); floats with an optional sign, digits with an optional point and exponent, or inf / infinity / nan in
// any case, out-of-range magnitudes giving infinity or zero; unsigned integers with an optional "+" and digits
// only, at most 18446744073709551615. The optional forms read the empty text (and only it) as none.
//
// As field codecs: `.with<FromStr>()`, `.with<OptionalFromStr>()`.

#include "zq_core/utils/lenient_number.h"

namespace bybit::de {

using zq_core::utils::deserialize_from_str;
using zq_core::utils::deserialize_optional_from_str;
using zq_core::utils::FromStr;
using zq_core::utils::OptionalFromStr;

}  // namespace bybit::de
