// The kernel side of the evdev keyboard, through libevdev.
#include "keyboard_evdev.h"

#include <QDir>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>

namespace luma::platform {

namespace {

constexpr char uinput_path[] = "/dev/uinput";

class KernelKeyboard : public EvdevDevice {
public:
    KernelKeyboard(int fd, libevdev* device) : fd_(fd), device_(device) {}
    ~KernelKeyboard() override
    {
        libevdev_free(device_);
        close(fd_);
    }

    int descriptor() const override { return fd_; }

    std::vector<std::pair<uint16_t, bool>> read() override
    {
        std::vector<std::pair<uint16_t, bool>> changes;
        catch_up(&changes);
        return changes;
    }

    std::vector<uint16_t> held() override
    {
        catch_up(nullptr);
        std::vector<uint16_t> codes;
        for (uint16_t code = 0; code <= KEY_MAX; ++code) {
            if (libevdev_has_event_code(device_, EV_KEY, code) && libevdev_get_event_value(device_, EV_KEY, code))
                codes.push_back(code);
        }
        return codes;
    }

private:
    // Reads what happened since the last look (key changes into changes, when asked for);
    // after dropped events libevdev reports the difference to the whole state it reads again.
    void catch_up(std::vector<std::pair<uint16_t, bool>>* changes)
    {
        input_event event;
        unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            const int result = libevdev_next_event(device_, flag, &event);
            if (result == LIBEVDEV_READ_STATUS_SYNC)
                flag = LIBEVDEV_READ_FLAG_SYNC;
            else if (result == -EAGAIN && flag == LIBEVDEV_READ_FLAG_SYNC)
                flag = LIBEVDEV_READ_FLAG_NORMAL;
            else if (result != LIBEVDEV_READ_STATUS_SUCCESS)
                return;
            // Value 2 is the key repeating while held.
            if (changes && result >= 0 && event.type == EV_KEY && event.value != 2)
                changes->emplace_back(event.code, event.value != 0);
        }
    }

    int fd_;
    libevdev* device_;
};

class KernelUinput : public UinputDevice {
public:
    KernelUinput(libevdev* description, libevdev_uinput* device)
        : description_(description), device_(device)
    {
    }
    ~KernelUinput() override
    {
        libevdev_uinput_destroy(device_);
        libevdev_free(description_);
    }

    void write(std::span<const std::pair<uint16_t, bool>> keys) override
    {
        for (const auto& [code, down] : keys)
            libevdev_uinput_write_event(device_, EV_KEY, code, down ? 1 : 0);
        libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
    }

private:
    libevdev* description_;
    libevdev_uinput* device_;
};

class KernelLayer : public EvdevLayer {
public:
    std::vector<std::unique_ptr<EvdevDevice>> open_keyboards() override
    {
        std::vector<std::unique_ptr<EvdevDevice>> keyboards;
        const QStringList names = QDir("/dev/input").entryList({"event*"}, QDir::System);
        for (const QString& name : names) {
            const QByteArray path = ("/dev/input/" + name).toLocal8Bit();
            const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            libevdev* device = nullptr;
            if (libevdev_new_from_fd(fd, &device) == 0
                && libevdev_has_event_code(device, EV_KEY, KEY_A)
                && libevdev_has_event_code(device, EV_KEY, KEY_SPACE)) {
                keyboards.push_back(std::make_unique<KernelKeyboard>(fd, device));
                continue;
            }
            libevdev_free(device);
            close(fd);
        }
        return keyboards;
    }

    std::unique_ptr<UinputDevice> create_keyboard(std::span<const uint16_t> codes) override
    {
        libevdev* description = libevdev_new();
        libevdev_set_name(description, "Lumawell virtual keyboard");
        libevdev_enable_event_type(description, EV_KEY);
        for (const uint16_t code : codes)
            libevdev_enable_event_code(description, EV_KEY, code, nullptr);
        libevdev_uinput* device = nullptr;
        if (libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device) != 0) {
            libevdev_free(description);
            return nullptr;
        }
        return std::make_unique<KernelUinput>(description, device);
    }
};

} // namespace

std::shared_ptr<EvdevLayer> kernel_evdev_layer()
{
    return std::make_shared<KernelLayer>();
}

bool can_read_keyboards()
{
    return !KernelLayer().open_keyboards().empty();
}

bool can_write_uinput()
{
    return access(uinput_path, W_OK) == 0;
}

} // namespace luma::platform
