#pragma once

// Everything of the asynchronous platform layer in one include.

#include "platform/async/backpressured_broadcast.h"
#include "platform/async/broadcast.h"
#include "platform/async/errors.h"
#include "platform/async/executor.h"
#include "platform/async/mutex.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/async/race.h"
#include "platform/async/run_on.h"
#include "platform/async/runtime.h"
#include "platform/async/stop.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
