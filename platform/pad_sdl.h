// Physical pads through SDL's game controller API, which maps every common pad onto the Xbox
// layout (A/B/X/Y by position, triggers, sticks), follows pads as they come and go and
// drives their rumble. Pads take user indices as PadUsers says.
//
// Threads: made, used and destroyed on the read thread only; SDL runs nowhere else.
#pragma once

#include "pad.h"
#include "pad_users.h"

#include <map>

struct _SDL_GameController;

namespace luma::platform {

class SdlPads : public Pads {
public:
    SdlPads();
    ~SdlPads() override;
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;

    bool update() override;
    bool get_state(int user, PadState& state) override;
    bool get_capabilities(int user, PadCapabilities& capabilities) override;
    bool set_state(int user, uint16_t left_motor, uint16_t right_motor) override;

private:
    _SDL_GameController* at(int user) const;

    bool started_ = false;
    PadUsers users_;
    std::map<int, _SDL_GameController*> controllers_; // by SDL instance id
};

} // namespace luma::platform
