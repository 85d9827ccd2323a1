// The event handle of the C interface: one heap object per handle, holding one reference.
// Whoever receives a handle destroys it exactly once (luma_event_destroy).
#pragma once

#include "event.h"

struct luma_event {
    luma::engine::EventScope scope;
};
