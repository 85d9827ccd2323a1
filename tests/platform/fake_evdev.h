// A fake device layer for the evdev keyboard: keyboards are sets of held key codes a test
// changes, the virtual keyboard records what it was told to write.
#pragma once

#include "platform/keyboard_evdev.h"

#include <QList>
#include <QStringList>

#include <set>

namespace luma::test {

struct FakeEvdev : platform::EvdevLayer {
    struct Held {
        std::set<uint16_t> codes;
    };
    struct Keyboard : platform::EvdevDevice {
        explicit Keyboard(const Held& held) : held(held) {}
        bool is_down(uint16_t code) override { return held.codes.contains(code); }
        const Held& held;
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

    std::vector<std::unique_ptr<platform::EvdevDevice>> open_keyboards() override
    {
        ++scans;
        std::vector<std::unique_ptr<platform::EvdevDevice>> opened;
        for (const Held& held : keyboards)
            opened.push_back(std::make_unique<Keyboard>(held));
        return opened;
    }

    std::unique_ptr<platform::UinputDevice> create_keyboard(std::span<const uint16_t> codes) override
    {
        ++created;
        created_codes = codes.size();
        return uinput_allowed ? std::make_unique<Uinput>(written) : nullptr;
    }

    QList<Held> keyboards;
    bool uinput_allowed = true;
    int scans = 0;
    int created = 0;
    size_t created_codes = 0;
    // One entry per report: "+42 +30".
    QStringList written;
};

} // namespace luma::test
