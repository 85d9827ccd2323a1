/*
 * Builds full-pad capabilities and reads the steady clock in nanoseconds.
 */
#include "pad.h"

#include <chrono>

namespace luma::platform {

PadCapabilities full_pad_capabilities(uint8_t subtype)
{
    PadCapabilities capabilities;
    capabilities.subtype = subtype;
    // 0xF7FF sets every defined button bit and leaves out 0x0800, which names no button; triggers,
    // thumb axes and motors only need to be non-zero.
    capabilities.report = {0xF7FF, 0xFF, 0xFF, -64, -64, -64, -64};
    capabilities.left_motor = 0xFF;
    capabilities.right_motor = 0xFF;
    return capabilities;
}

int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace luma::platform
