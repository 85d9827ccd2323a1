// The virtual pad on Linux: a uinput device with the identity and the codes of the kernel's
// Xbox 360 driver, so that games and SDL take it for an Xbox 360 pad. Reports become input
// events; rumble a game uploads and plays comes back to the RumbleListener.
//
// Access: /dev/uinput is root-only unless a udev rule gives the logged-in user access
// (platform/70-lumawell-uinput.rules); without it connecting answers bus_not_found.
//
// Threads: the read thread (see virtual_pad.h). The mapping functions are pure.
#pragma once

#include "virtual_pad.h"

#include <cstdint>
#include <vector>

namespace luma::platform {

struct PadEvent {
    uint16_t type;
    uint16_t code;
    int32_t value;

    bool operator==(const PadEvent&) const = default;
};

// The key and axis events (no sync) that bring such a device to show report. Y axes are
// inverted with a bitwise NOT, as the kernel's driver does, so every value comes back exact.
std::vector<PadEvent> report_events(const PadState& report);
// Applies one event read from such a device to state; other events leave it as it is.
void apply_pad_event(PadState& state, const PadEvent& event);

class UinputBus : public VirtualPadBus {
public:
    explicit UinputBus(const char* device = "/dev/uinput") : device_(device) {}
    uint32_t connect() override;
    uint32_t plug_in(int occupied_users, std::unique_ptr<VirtualPadTarget>& target) override;
    uint32_t unplug(std::unique_ptr<VirtualPadTarget> target) override;

private:
    const char* device_;
};

} // namespace luma::platform
