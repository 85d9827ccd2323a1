// The event handle of the C interface: one heap object per handle, holding one reference.
// Whoever receives a handle destroys it exactly once (luma_event_destroy).
#pragma once

#include "event.h"

#include <atomic>
#include <memory>

struct luma_event {
    luma::engine::EventScope scope;
    // Raised when the handle is destroyed; set only for a delivery the rack's history
    // watches, so it can tell a node that let the event go from one that kept it. Shared,
    // because a node may hand the handle to another thread that outlives the delivery.
    std::shared_ptr<std::atomic<bool>> destroyed;

    ~luma_event()
    {
        if (destroyed)
            destroyed->store(true);
    }
};
