// The one instance of the readers readers.h declares.

#include "ri_vevizidav/okx/models/readers.h"

KN_OKX_READ_RECORDS(KN_JSON_INSTANTIATE_READER);
