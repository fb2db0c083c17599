#pragma once
// Bundle work runs off the user-interface thread with runOffThread.

#include "core/async/off_thread.h"
