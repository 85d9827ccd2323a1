/*
 * Reads physical pads through SDL's game controller API and presents them in the XInput layout of
 * Pads. update pumps SDL's events, opens a controller on each device-added event and closes it on
 * device-removed, keeping handles by instance id in controllers_ while users_ hands out user
 * indices; every other event is dropped. The getters and set_state find a pad by user index
 * through at(), then translate SDL's buttons, axes and rumble: triggers are rescaled and Y axes
 * flipped. Pads appear only through update, so nothing is found before it has run.
 */
#include "pad_sdl.h"

#include <SDL2/SDL.h>

namespace luma::platform {

namespace {

struct ButtonMap {
    SDL_GameControllerButton sdl;
    uint16_t bit;
};

// get_state and get_capabilities walk this same table, so any button a pad reports in its
// capabilities is one get_state can set.
constexpr ButtonMap button_map[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, pad_button::dpad_up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad_button::dpad_down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad_button::dpad_left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad_button::dpad_right},
    {SDL_CONTROLLER_BUTTON_START, pad_button::start},
    {SDL_CONTROLLER_BUTTON_BACK, pad_button::back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad_button::left_thumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad_button::right_thumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad_button::left_shoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad_button::right_shoulder},
    {SDL_CONTROLLER_BUTTON_GUIDE, pad_button::guide},
    {SDL_CONTROLLER_BUTTON_A, pad_button::a},
    {SDL_CONTROLLER_BUTTON_B, pad_button::b},
    {SDL_CONTROLLER_BUTTON_X, pad_button::x},
    {SDL_CONTROLLER_BUTTON_Y, pad_button::y},
};

// Any joystick type not listed reads as a gamepad, so pad_subtype::arcade_stick never comes from
// here.
uint8_t subtype_of(SDL_GameController* controller)
{
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(controller))) {
    case SDL_JOYSTICK_TYPE_WHEEL: return pad_subtype::wheel;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return pad_subtype::flight_stick;
    case SDL_JOYSTICK_TYPE_GUITAR: return pad_subtype::guitar;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return pad_subtype::drum_kit;
    default: return pad_subtype::gamepad;
    }
}

// SDL's triggers run 0…32767, XInput's 0…255.
uint8_t trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const int value = SDL_GameControllerGetAxis(controller, axis);
    // Negative values clamp to 0, and adding 16383 rounds to nearest: 32767 gives 8371968 / 32767
    // = 255, and 16384 gives 4194303 / 32767 = 128.
    return uint8_t((std::max(value, 0) * 255 + 16383) / 32767);
}

// SDL's Y axes grow downwards, XInput's upwards.
int16_t up_positive(int16_t value)
{
    // ~v equals -v - 1, which maps 32767 to -32768, -32768 to 32767 and 0 to -1, so no value
    // overflows the way plain negation of -32768 would.
    return int16_t(~value);
}

// -64 only marks the axis as present, the same marker full_pad_capabilities uses; 0 means the pad
// lacks it.
int16_t has_axis(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    return SDL_GameControllerHasAxis(controller, axis) ? -64 : 0;
}

} // namespace

SdlPads::SdlPads()
{
    // Pads are read while another window (the game) has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // When SDL_Init fails, started_ stays false, update returns false and no user index ever holds
    // a pad.
    started_ = SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlPads::~SdlPads()
{
    // Handles are closed before SDL_Quit, while the controller subsystem is still up.
    for (const auto& [id, controller] : controllers_)
        SDL_GameControllerClose(controller);
    // All of SDL, not only its controller part: nothing else in the process uses it, and its
    // global state would otherwise outlive the thread.
    if (started_)
        SDL_Quit();
}

bool SdlPads::update()
{
    if (!started_)
        return false;
    bool changed = false;
    SDL_Event event;
    // SDL_PeepEvents does not gather new events by itself, so the queue is pumped first.
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED,
                          SDL_CONTROLLERDEVICEREMOVED) > 0) {
        if (event.type == SDL_CONTROLLERDEVICEADDED) {
            // On an added event, which is a device index, not an instance id, so the id is read
            // from the opened joystick.
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (!controller)
                continue;
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            // An id already kept is closed again, so controllers_ holds one handle per instance id
            // and users_ never sees the pad twice.
            if (controllers_.contains(id)) {
                SDL_GameControllerClose(controller);
                continue;
            }
            controllers_[id] = controller;
            users_.add(id);
            changed = true;
        } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
            // On a removed event, which is the instance id, the same key controllers_ uses.
            const auto found = controllers_.find(event.cdevice.which);
            if (found == controllers_.end())
                continue;
            SDL_GameControllerClose(found->second);
            controllers_.erase(found);
            // Freeing the index can hand it to the first waiting pad, so that pad's user index
            // changes here.
            users_.remove(event.cdevice.which);
            changed = true;
        }
    }
    // Only controller device events are read above; flushing the rest keeps SDL's queue from
    // growing between calls.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return changed;
}

SDL_GameController* SdlPads::at(int user) const
{
    // Returns nullptr when the user index holds no kept controller.
    const auto found = controllers_.find(users_.pad_at(user));
    return found == controllers_.end() ? nullptr : found->second;
}

bool SdlPads::get_state(int user, PadState& state)
{
    SDL_GameController* controller = at(user);
    if (!controller)
        return false;
    // Cleared first so that buttons not pressed and axes not set read as zero.
    state = {};
    for (const ButtonMap& button : button_map) {
        if (SDL_GameControllerGetButton(controller, button.sdl))
            state.buttons |= button.bit;
    }
    state.left_trigger = trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state.right_trigger = trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state.thumb_lx = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumb_ly = up_positive(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    state.thumb_rx = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumb_ry = up_positive(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

bool SdlPads::get_capabilities(int user, PadCapabilities& capabilities)
{
    SDL_GameController* controller = at(user);
    if (!controller)
        return false;
    // Reset so a pad lacking a button, axis or rumble reports zero for it.
    capabilities = {};
    capabilities.subtype = subtype_of(controller);
    for (const ButtonMap& button : button_map) {
        if (SDL_GameControllerHasButton(controller, button.sdl))
            capabilities.report.buttons |= button.bit;
    }
    PadState& report = capabilities.report;
    report.left_trigger = SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) ? 0xFF : 0;
    report.right_trigger = SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) ? 0xFF : 0;
    report.thumb_lx = has_axis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    report.thumb_ly = has_axis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    report.thumb_rx = has_axis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    report.thumb_ry = has_axis(controller, SDL_CONTROLLER_AXIS_RIGHTY);
    // Both motors count as present only when SDL says the pad can rumble.
    if (SDL_GameControllerHasRumble(controller)) {
        capabilities.left_motor = 0xFF;
        capabilities.right_motor = 0xFF;
    }
    return true;
}

// False when the index has no pad or SDL refuses the rumble.
bool SdlPads::set_state(int user, uint16_t left_motor, uint16_t right_motor)
{
    SDL_GameController* controller = at(user);
    // XInput motors run until they are changed; SDL's rumble ends after at most this long.
    return controller
           && SDL_GameControllerRumble(controller, left_motor, right_motor, motor_hold_ms) == 0;
}

} // namespace luma::platform
