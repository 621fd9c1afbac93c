// The one instance of the instrument records' readers instrument.h declares (the others: readers.cpp).

#include "ri_vevizidav/bybit/models/instrument.h"

KN_BYBIT_INSTRUMENT_READERS(KN_JSON_INSTANTIATE_READER);
