// The one instance of the readers the record headers declare (the instruments': instrument_readers.cpp).

#include "ri_vevizidav/bybit/models/batch.h"
#include "ri_vevizidav/bybit/models/funding_rate.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/order_activity.h"
#include "ri_vevizidav/bybit/models/page_cursor.h"
#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/wallet.h"

// Each line hands the same macro, KN_JSON_INSTANTIATE_READER, to one reader list, so the lists
// decide which records get their readers instantiated here, and a further list would need its own
// line beside its header's include.
KN_BYBIT_ORDER_READERS(KN_JSON_INSTANTIATE_READER);
KN_BYBIT_ORDER_ACTIVITY_READERS(KN_JSON_INSTANTIATE_READER);
KN_BYBIT_POSITION_READERS(KN_JSON_INSTANTIATE_READER);
KN_BYBIT_WALLET_READERS(KN_JSON_INSTANTIATE_READER);
KN_BYBIT_FUNDING_RATE_READERS(KN_JSON_INSTANTIATE_READER);
KN_BYBIT_BATCH_READERS(KN_JSON_INSTANTIATE_READER);
KN_BYBIT_PAGE_CURSOR_READERS(KN_JSON_INSTANTIATE_READER);
