// The virtual-pad bus: a connection through which one virtual Xbox 360 pad is plugged in,
// fed with reports in the XInput layout, and heard from when a game makes it rumble. The
// result codes are the bus's own; callers map them to what the user is told.
//
// Threads: a bus and its targets are made, used and destroyed on the read thread. Rumble
// is delivered on that thread too, from service(), which the thread calls whenever the
// target's wait_handle() is readable (and once per poll).
#pragma once

#include "pad.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace luma::platform {

namespace bus_result {
constexpr uint32_t success = 0x20000000;
constexpr uint32_t bus_not_found = 0xE0000001;   // no driver, or no access to it
constexpr uint32_t no_free_slot = 0xE0000002;
constexpr uint32_t removal_failed = 0xE0000004;
constexpr uint32_t bus_access_failed = 0xE0000009;
constexpr uint32_t invalid_parameter = 0xE0000015;
} // namespace bus_result

// Motor speeds a game asked of the virtual pad: large (left) and small (right), 0–255.
using RumbleListener = std::function<void(uint8_t large_motor, uint8_t small_motor)>;

class VirtualPadTarget {
public:
    virtual ~VirtualPadTarget() = default;
    // Waits until the new pad can take reports.
    virtual uint32_t wait_ready() = 0;
    virtual uint32_t submit(const PadState& report) = 0;
    virtual uint32_t set_rumble_listener(RumbleListener listener) = 0;
    // A descriptor that becomes readable when service() has work; -1 for none.
    virtual int wait_handle() const { return -1; }
    // Answers what the pad's users asked (rumble uploads and playback).
    virtual void service() {}
};

class VirtualPadBus {
public:
    virtual ~VirtualPadBus() = default;
    virtual uint32_t connect() = 0;
    // Plugs in an Xbox 360 pad (vendor 0x045E, product 0x028E). occupied_users: how many
    // user indices pads hold now; with all four taken the answer is no_free_slot.
    virtual uint32_t plug_in(int occupied_users, std::unique_ptr<VirtualPadTarget>& target) = 0;
    virtual uint32_t unplug(std::unique_ptr<VirtualPadTarget> target) = 0;
};

} // namespace luma::platform
