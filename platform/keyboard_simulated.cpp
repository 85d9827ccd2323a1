#include "keyboard_simulated.h"

namespace luma::platform {

namespace {

class SimulatedConnection : public Keyboard {
public:
    explicit SimulatedConnection(SimulatedKeyboard& keyboard) : keyboard_(keyboard) {}
    bool is_down(uint32_t key) override { return keyboard_.is_down(key); }
    void send(std::span<const KeyInput> inputs) override { keyboard_.send(inputs); }

private:
    SimulatedKeyboard& keyboard_;
};

} // namespace

SimulatedKeyboard::SimulatedKeyboard()
{
    clock_.start();
}

std::unique_ptr<Keyboard> SimulatedKeyboard::open()
{
    return std::make_unique<SimulatedConnection>(*this);
}

void SimulatedKeyboard::set_down(uint32_t key, bool down)
{
    std::lock_guard lock(mutex_);
    if (down)
        down_.insert(key);
    else
        down_.erase(key);
}

bool SimulatedKeyboard::is_down(uint32_t key) const
{
    std::lock_guard lock(mutex_);
    return down_.contains(key);
}

void SimulatedKeyboard::send(std::span<const KeyInput> inputs)
{
    std::lock_guard lock(mutex_);
    for (const KeyInput& input : inputs) {
        if (input.down)
            down_.insert(input.key);
        else
            down_.erase(input.key);
        sent_.push_back({input, clock_.elapsed()});
    }
}

std::vector<SimulatedKeyboard::Sent> SimulatedKeyboard::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

} // namespace luma::platform
