// A fake device layer for the evdev keyboard: keyboards whose keys a test presses and
// releases (each open device gets the changes on its own queue, and a pipe that wakes a
// wait, as the kernel's devices do); the virtual keyboard records what it was told to write.
#pragma once

#include "platform/keyboard_evdev.h"

#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace luma::test {

// Each call to open_keyboards gives one Device per Held keyboard; counters and the written list
// let a test check what the code under test asked for.
struct FakeEvdev : platform::EvdevLayer {
    struct Device;

    // One keyboard, with Linux key codes. Any thread.
    struct Held {
        // Under the keyboard's mutex, updates the held set, queues the change on every live Device
        // and writes one byte to its pipe so a wait on descriptor() wakes.
        void press(uint16_t code, bool down);
        std::mutex mutex;
        std::set<uint16_t> codes;
        // Each Device adds itself on construction and removes itself on destruction, so press
        // reaches only devices still open.
        std::vector<Device*> devices;
    };

    struct Device : platform::EvdevDevice {
        explicit Device(Held& keyboard) : keyboard(keyboard)
        {
            (void)pipe2(pipe, O_NONBLOCK | O_CLOEXEC);
            std::lock_guard lock(keyboard.mutex);
            keyboard.devices.push_back(this);
        }
        ~Device() override
        {
            {
                std::lock_guard lock(keyboard.mutex);
                std::erase(keyboard.devices, this);
            }
            close(pipe[0]);
            close(pipe[1]);
        }
        int descriptor() const override { return pipe[0]; }
        std::vector<std::pair<uint16_t, bool>> read() override
        {
            // Draining and taking the queue under the same mutex press holds keeps each queued
            // change paired with its wake byte.
            std::lock_guard lock(keyboard.mutex);
            char bytes[64];
            while (::read(pipe[0], bytes, sizeof bytes) > 0) {
            }
            return std::exchange(pending, {});
        }
        std::vector<uint16_t> held() override
        {
            std::lock_guard lock(keyboard.mutex);
            // Clearing pending makes changes queued before this snapshot part of the state, not
            // changes; the pipe is left undrained. The codes come back in ascending order, as
            // std::set keeps them.
            pending.clear();
            return {keyboard.codes.begin(), keyboard.codes.end()};
        }

        Held& keyboard;
        int pipe[2] = {-1, -1};
        std::vector<std::pair<uint16_t, bool>> pending;
    };

    struct Uinput : platform::UinputDevice {
        explicit Uinput(QStringList& written) : written(written) {}
        void write(std::span<const std::pair<uint16_t, bool>> keys) override
        {
            QStringList batch;
            for (const auto& [code, down] : keys)
                batch << (down ? "+" : "-") + QString::number(code);
            written << batch.join(' ');
        }
        QStringList& written;
    };

    explicit FakeEvdev(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            keyboards.push_back(std::make_unique<Held>());
    }

    std::vector<std::unique_ptr<platform::EvdevDevice>> open_keyboards() override
    {
        // Counts calls, so a test can see how often the devices were scanned.
        ++scans;
        std::vector<std::unique_ptr<platform::EvdevDevice>> opened;
        for (const auto& held : keyboards)
            opened.push_back(std::make_unique<Device>(*held));
        return opened;
    }

    std::unique_ptr<platform::UinputDevice> create_keyboard(std::span<const uint16_t> codes) override
    {
        ++created;
        // Keeps only the size of the latest request.
        created_codes = codes.size();
        // With uinput_allowed false the caller gets a null device, as on a system that refuses
        // uinput.
        return uinput_allowed ? std::make_unique<Uinput>(written) : nullptr;
    }

    std::vector<std::unique_ptr<Held>> keyboards;
    bool uinput_allowed = true;
    int scans = 0;
    int created = 0;
    size_t created_codes = 0;
    // One entry per report: "+42 +30".
    QStringList written;
};

inline void FakeEvdev::Held::press(uint16_t code, bool down)
{
    std::lock_guard lock(mutex);
    if (down)
        codes.insert(code);
    else
        codes.erase(code);
    for (Device* device : devices) {
        device->pending.emplace_back(code, down);
        (void)::write(device->pipe[1], "k", 1);
    }
}

} // namespace luma::test
