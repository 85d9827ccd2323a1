/*
 * Creates a virtual Xbox 360 pad through Linux uinput and converts between PadState and input
 * events. UinputBus opens the uinput device, and set_up_device declares buttons, axes and rumble
 * before creating the device. The resulting UinputTarget owns that descriptor and destroys the
 * device when it goes. report_events turns a whole report into events, which submit writes with a
 * closing SYN_REPORT; apply_pad_event does the reverse one event at a time. service answers the
 * kernel's force-feedback upload and erase requests and turns played rumble effects into listener
 * calls.
 */
#include "virtual_pad_uinput.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>

namespace luma::platform {

namespace {

struct ButtonCode {
    uint16_t bit;
    uint16_t code;
};

// The kernel's Xbox 360 driver reports Y and X as 0x133 and 0x134 (BTN_NORTH and BTN_WEST
// by their later names); games and SDL expect exactly these numbers.
constexpr std::array<ButtonCode, 11> button_codes{{
    {pad_button::a, 0x130},
    {pad_button::b, 0x131},
    {pad_button::x, 0x133},
    {pad_button::y, 0x134},
    {pad_button::left_shoulder, BTN_TL},
    {pad_button::right_shoulder, BTN_TR},
    {pad_button::back, BTN_SELECT},
    {pad_button::start, BTN_START},
    {pad_button::guide, BTN_MODE},
    {pad_button::left_thumb, BTN_THUMBL},
    {pad_button::right_thumb, BTN_THUMBR},
}};

struct AxisRange {
    uint16_t code;
    int32_t minimum;
    int32_t maximum;
    int32_t fuzz;
    int32_t flat;
};

// Sticks cover the full int16 range, triggers 0–255 to match PadState's bytes, and each hat -1…1
// for one d-pad axis; only the sticks get fuzz and flat.
constexpr std::array<AxisRange, 8> axis_ranges{{
    {ABS_X, -32768, 32767, 16, 128},
    {ABS_Y, -32768, 32767, 16, 128},
    {ABS_RX, -32768, 32767, 16, 128},
    {ABS_RY, -32768, 32767, 16, 128},
    {ABS_Z, 0, 255, 0, 0},
    {ABS_RZ, 0, 255, 0, 0},
    {ABS_HAT0X, -1, 1, 0, 0},
    {ABS_HAT0Y, -1, 1, 0, 0},
}};

int16_t flip(int32_t value)
{
    // Truncates to int16, then maps v to -v - 1 (32767 ↔ -32768, 0 → -1); it is its own inverse,
    // so report_events and apply_pad_event both use it.
    return int16_t(~int16_t(value));
}

int32_t hat(bool negative, bool positive)
{
    // Both directions held give 0, as neither does.
    return int32_t(positive) - int32_t(negative);
}

void set_bit(uint16_t& buttons, uint16_t bit, bool on)
{
    buttons = on ? uint16_t(buttons | bit) : uint16_t(buttons & ~bit);
}

bool write_all(int fd, const std::vector<input_event>& events)
{
    // One write carries every event; a short write counts as failure.
    const auto size = ssize_t(events.size() * sizeof(input_event));
    return write(fd, events.data(), size_t(size)) == size;
}

class UinputTarget : public VirtualPadTarget {
public:
    explicit UinputTarget(int fd) : fd_(fd) {}
    ~UinputTarget() override
    {
        // The device is destroyed before its descriptor is closed.
        ioctl(fd_, UI_DEV_DESTROY);
        close(fd_);
    }

    uint32_t wait_ready() override { return bus_result::success; }

    uint32_t submit(const PadState& report) override
    {
        std::vector<input_event> events;
        // Every button and axis is sent on each submit, so the device always shows the whole
        // report, not only what changed.
        for (const PadEvent& event : report_events(report))
            events.push_back(input_event{{}, event.type, event.code, event.value});
        // The SYN_REPORT closes the batch, so readers take all these events as one frame.
        events.push_back(input_event{{}, EV_SYN, SYN_REPORT, 0});
        return write_all(fd_, events) ? bus_result::success : bus_result::bus_access_failed;
    }

    uint32_t set_rumble_listener(RumbleListener listener) override
    {
        listener_ = std::move(listener);
        return bus_result::success;
    }

    int wait_handle() const override { return fd_; }

    // A game's upload and erase block until they are answered, so everything waiting is
    // answered now.
    void service() override
    {
        input_event event{};
        // The descriptor was opened non-blocking, so the loop ends once no request is waiting
        // instead of stalling the read thread.
        while (read(fd_, &event, sizeof event) == ssize_t(sizeof event)) {
            if (event.type == EV_UINPUT && event.code == UI_FF_UPLOAD)
                upload(uint32_t(event.value));
            else if (event.type == EV_UINPUT && event.code == UI_FF_ERASE)
                erase(uint32_t(event.value));
            else if (event.type == EV_FF)
                play(event.code, event.value);
        }
    }

private:
    void upload(uint32_t request)
    {
        uinput_ff_upload upload{};
        upload.request_id = request;
        // The begin call fills in the effect the game uploads; if it fails, nothing is answered.
        if (ioctl(fd_, UI_BEGIN_FF_UPLOAD, &upload) < 0)
            return;
        // Only rumble effects are kept, keyed by effect id, and re-uploading an id replaces its
        // magnitudes.
        if (upload.effect.type == FF_RUMBLE)
            effects_[upload.effect.id] = upload.effect.u.rumble;
        // Every upload is answered with success, rumble or not, which releases the blocked caller
        // at the end call.
        upload.retval = 0;
        ioctl(fd_, UI_END_FF_UPLOAD, &upload);
    }

    void erase(uint32_t request)
    {
        uinput_ff_erase erase{};
        erase.request_id = request;
        if (ioctl(fd_, UI_BEGIN_FF_ERASE, &erase) < 0)
            return;
        // Erasing an id never kept leaves the map unchanged.
        effects_.erase(int16_t(erase.effect_id));
        erase.retval = 0;
        ioctl(fd_, UI_END_FF_ERASE, &erase);
    }

    void play(uint16_t effect, int32_t count)
    {
        const auto found = effects_.find(int16_t(effect));
        if (!listener_ || found == effects_.end())
            return;
        // A positive value starts the effect and zero stops it. Magnitudes keep their high byte:
        // 0xFFFF gives 255 and 0x8000 gives 128.
        if (count > 0)
            listener_(uint8_t(found->second.strong_magnitude >> 8),
                      uint8_t(found->second.weak_magnitude >> 8));
        else
            listener_(0, 0);
    }

    int fd_;
    RumbleListener listener_;
    std::map<int16_t, ff_rumble_effect> effects_;
};

bool set_up_device(int fd)
{
    // Each && stops at the first failing ioctl, and ok carries that failure through both loops, so
    // no later ioctl runs.
    bool ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) >= 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) >= 0
              && ioctl(fd, UI_SET_EVBIT, EV_FF) >= 0 && ioctl(fd, UI_SET_FFBIT, FF_RUMBLE) >= 0;
    for (const ButtonCode& button : button_codes)
        ok = ok && ioctl(fd, UI_SET_KEYBIT, button.code) >= 0;
    for (const AxisRange& axis : axis_ranges) {
        uinput_abs_setup setup{};
        setup.code = axis.code;
        setup.absinfo.minimum = axis.minimum;
        setup.absinfo.maximum = axis.maximum;
        setup.absinfo.fuzz = axis.fuzz;
        setup.absinfo.flat = axis.flat;
        ok = ok && ioctl(fd, UI_SET_ABSBIT, axis.code) >= 0 && ioctl(fd, UI_ABS_SETUP, &setup) >= 0;
    }
    uinput_setup setup{};
    // Bus, vendor and product are those of the Xbox 360 pad named in VirtualPadBus::plug_in.
    setup.id = {BUS_USB, 0x045E, 0x028E, 0x0110};
    // setup was zeroed and at most size - 1 bytes are copied, so the name stays terminated.
    std::strncpy(setup.name, "Microsoft X-Box 360 pad", UINPUT_MAX_NAME_SIZE - 1);
    // Games may keep at most 16 effects uploaded at once.
    setup.ff_effects_max = 16;
    // UI_DEV_SETUP must precede UI_DEV_CREATE, and creation comes only after every capability bit
    // is set.
    return ok && ioctl(fd, UI_DEV_SETUP, &setup) >= 0 && ioctl(fd, UI_DEV_CREATE) >= 0;
}

} // namespace

std::vector<PadEvent> report_events(const PadState& report)
{
    std::vector<PadEvent> events;
    for (const ButtonCode& button : button_codes)
        events.push_back({EV_KEY, button.code, (report.buttons & button.bit) ? 1 : 0});
    events.push_back({EV_ABS, ABS_X, report.thumb_lx});
    events.push_back({EV_ABS, ABS_Y, flip(report.thumb_ly)});
    events.push_back({EV_ABS, ABS_RX, report.thumb_rx});
    events.push_back({EV_ABS, ABS_RY, flip(report.thumb_ry)});
    events.push_back({EV_ABS, ABS_Z, report.left_trigger});
    events.push_back({EV_ABS, ABS_RZ, report.right_trigger});
    // The d-pad goes out as hats, not buttons: left gives -1 and right 1, up -1 and down 1.
    events.push_back({EV_ABS, ABS_HAT0X, hat(report.buttons & pad_button::dpad_left,
                                             report.buttons & pad_button::dpad_right)});
    events.push_back({EV_ABS, ABS_HAT0Y, hat(report.buttons & pad_button::dpad_up,
                                             report.buttons & pad_button::dpad_down)});
    return events;
}

void apply_pad_event(PadState& state, const PadEvent& event)
{
    if (event.type == EV_KEY) {
        // A code matching no button is ignored.
        for (const ButtonCode& button : button_codes) {
            if (button.code == event.code)
                set_bit(state.buttons, button.bit, event.value != 0);
        }
        return;
    }
    if (event.type != EV_ABS)
        return;
    switch (event.code) {
    case ABS_X: state.thumb_lx = int16_t(event.value); break;
    case ABS_Y: state.thumb_ly = flip(event.value); break;
    case ABS_RX: state.thumb_rx = int16_t(event.value); break;
    case ABS_RY: state.thumb_ry = flip(event.value); break;
    case ABS_Z: state.left_trigger = uint8_t(event.value); break;
    case ABS_RZ: state.right_trigger = uint8_t(event.value); break;
    case ABS_HAT0X:
        // The opposite bit is cleared in the same step, so a hat at 0 releases both directions.
        set_bit(state.buttons, pad_button::dpad_left, event.value < 0);
        set_bit(state.buttons, pad_button::dpad_right, event.value > 0);
        break;
    case ABS_HAT0Y:
        set_bit(state.buttons, pad_button::dpad_up, event.value < 0);
        set_bit(state.buttons, pad_button::dpad_down, event.value > 0);
        break;
    default: break;
    }
}

uint32_t UinputBus::connect()
{
    // Opened only to test access; connect creates no device.
    const int fd = open(device_, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return bus_result::bus_not_found;
    close(fd);
    return bus_result::success;
}

uint32_t UinputBus::plug_in(int occupied_users, std::unique_ptr<VirtualPadTarget>& target)
{
    // Checked before the device exists: a fifth pad would wait for an index and never be
    // found.
    if (occupied_users >= pad_user_count)
        return bus_result::no_free_slot;
    const int fd = open(device_, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return bus_result::bus_not_found;
    // UI_DEV_CREATE comes last in setup, so on failure no device exists and only the descriptor
    // needs closing.
    if (!set_up_device(fd)) {
        close(fd);
        return bus_result::bus_access_failed;
    }
    target = std::make_unique<UinputTarget>(fd);
    return bus_result::success;
}

uint32_t UinputBus::unplug(std::unique_ptr<VirtualPadTarget> target)
{
    // Resetting runs UinputTarget's destructor, which destroys the device and closes its
    // descriptor.
    target.reset();
    return bus_result::success;
}

} // namespace luma::platform
