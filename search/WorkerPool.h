#pragma once
// The program's worker pool lives in platform/, beside the LAN resolver that runs the system
// resolver's calls on it; the search code reaches it through this name as well.
#include "platform/WorkerPool.h"
