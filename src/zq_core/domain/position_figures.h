#pragma once

// The figures of a position a stream pushed, held to what reading a number means: a "NaN" the venue sends where it
// sends a number is no number. The size is what the position is made of: a position whose size is not a number is
// refused, as one whose size does not read; any other figure that is not a number reads as absent (zero, or none),
// as any other figure that does not read.

#include <expected>

#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace zq_core::domain {

// "its size is not a number (NaN)" for a size that is NaN; otherwise every NaN figure made absent.
std::expected<void, GeneralError> readable_figures(UnifiedPosition& position);

}  // namespace zq_core::domain
