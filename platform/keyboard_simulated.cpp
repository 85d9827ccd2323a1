#include "keyboard_simulated.h"

#include <chrono>

namespace luma::platform {

namespace {

class SimulatedConnection : public Keyboard {
public:
    SimulatedConnection(SimulatedKeyboard& keyboard, size_t position)
        : keyboard_(keyboard), position_(position)
    {
    }
    std::vector<KeyInput> changes(int32_t ms) override { return keyboard_.changes(position_, ms); }
    std::vector<uint32_t> held() override { return keyboard_.held(); }
    KeyboardLayout layout() override { return keyboard_.layout(); }
    void send(std::span<const KeyInput> inputs) override { keyboard_.send(inputs); }

private:
    SimulatedKeyboard& keyboard_;
    size_t position_;
};

} // namespace

SimulatedKeyboard::SimulatedKeyboard(KeyboardLayout layout)
    : layout_(layout.is_valid() ? std::move(layout) : KeyboardLayout::from_names(QStringLiteral("us")))
{
    clock_.start();
}

std::unique_ptr<Keyboard> SimulatedKeyboard::open()
{
    // A new connection hears of what happens from now on.
    std::lock_guard lock(mutex_);
    return std::make_unique<SimulatedConnection>(*this, log_.size());
}

void SimulatedKeyboard::set_down(uint32_t keysym, bool down)
{
    const std::vector<KeyStroke> strokes = layout().strokes(keysym);
    if (!strokes.empty())
        set_code_down(strokes.front().code, down);
}

void SimulatedKeyboard::set_code_down(uint32_t code, bool down)
{
    std::lock_guard lock(mutex_);
    change(code, down);
}

void SimulatedKeyboard::set_layout(KeyboardLayout layout)
{
    std::lock_guard lock(mutex_);
    layout_ = std::move(layout);
}

KeyboardLayout SimulatedKeyboard::layout() const
{
    std::lock_guard lock(mutex_);
    return layout_;
}

std::vector<uint32_t> SimulatedKeyboard::held() const
{
    std::lock_guard lock(mutex_);
    return {down_.begin(), down_.end()};
}

void SimulatedKeyboard::send(std::span<const KeyInput> inputs)
{
    std::lock_guard lock(mutex_);
    for (const KeyInput& input : inputs) {
        change(input.code, input.down);
        sent_.push_back({input, clock_.elapsed()});
    }
}

std::vector<SimulatedKeyboard::Sent> SimulatedKeyboard::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<KeyInput> SimulatedKeyboard::changes(size_t& position, int32_t ms)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return log_.size() > position; });
    std::vector<KeyInput> found(log_.begin() + std::ptrdiff_t(position), log_.end());
    position = log_.size();
    return found;
}

void SimulatedKeyboard::change(uint32_t code, bool down)
{
    if (down ? !down_.insert(code).second : down_.erase(code) == 0)
        return;
    log_.push_back({code, down});
    changed_.notify_all();
}

} // namespace luma::platform
