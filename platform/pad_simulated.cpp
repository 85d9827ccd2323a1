/*
 * Implements the test world: PadSimulation holds four slots under one mutex, which SimulatedPads
 * reads as the read thread's pads, SimulatedBus fills with a virtual pad, and SimulatedTarget,
 * that virtual pad, writes its reports into. A slot holds a pad exactly when its capabilities are
 * set. plug, unplug, plug_in and unplug each bump changes_, which SimulatedPads::update compares
 * with the count it saw last. Rumble flows the other way: rumble() leaves a pending pair that the
 * target's service takes and hands to its listener.
 */
#include "pad_simulated.h"

namespace luma::platform {

namespace {

bool valid(int user)
{
    return user >= 0 && user < pad_user_count;
}

} // namespace

// The simulated virtual pad: a user index of the world whose state is the last report.
class SimulatedTarget : public VirtualPadTarget {
public:
    SimulatedTarget(PadSimulation& world, int user) : world_(world), user_(user) {}

    // The simulated pad can take reports at once.
    uint32_t wait_ready() override { return bus_result::success; }

    uint32_t submit(const PadState& report) override
    {
        const std::lock_guard lock(world_.mutex_);
        // The report becomes the slot's state, which is what SimulatedPads::get_state and
        // PadSimulation::state return for this index.
        world_.slots_[user_].state = report;
        return bus_result::success;
    }

    uint32_t set_rumble_listener(RumbleListener listener) override
    {
        listener_ = std::move(listener);
        return bus_result::success;
    }

    void service() override
    {
        std::optional<std::pair<uint8_t, uint8_t>> rumble;
        {
            const std::lock_guard lock(world_.mutex_);
            // Swapping takes the pending rumble and clears it in one step, so each rumble() call
            // reaches the listener at most once.
            rumble.swap(world_.pending_rumble_);
        }
        // The listener runs after the lock is released, so it may call PadSimulation methods
        // without deadlocking on the non-recursive mutex.
        if (rumble && listener_)
            listener_(rumble->first, rumble->second);
    }

    int user() const { return user_; }

private:
    PadSimulation& world_;
    int user_;
    RumbleListener listener_;
};

void PadSimulation::plug(int user, const PadCapabilities& capabilities)
{
    if (!valid(user))
        return;
    const std::lock_guard lock(mutex_);
    // Plugging also clears state, motors, the motor time and the write count, so a re-plugged pad
    // starts fresh.
    slots_[user] = {capabilities, {}, {}, 0, 0};
    ++changes_;
}

void PadSimulation::unplug(int user)
{
    if (!valid(user))
        return;
    const std::lock_guard lock(mutex_);
    // An empty slot has no capabilities, which makes every SimulatedPads call on this index return
    // false.
    slots_[user] = {};
    ++changes_;
}

void PadSimulation::set_state(int user, const PadState& state)
{
    if (!valid(user))
        return;
    const std::lock_guard lock(mutex_);
    // State set on an empty slot is kept but unseen, and a later plug clears it.
    slots_[user].state = state;
}

PadState PadSimulation::state(int user) const
{
    const std::lock_guard lock(mutex_);
    return valid(user) ? slots_[user].state : PadState{};
}

std::pair<uint16_t, uint16_t> PadSimulation::motors(int user) const
{
    const std::lock_guard lock(mutex_);
    // The hold is 65535 ms, that is 65,535,000,000 ns: motors set at time 0 still read at that
    // instant but read zero one nanosecond later. motor_hold_ms is 64-bit, so the product does not
    // overflow.
    if (!valid(user) || clock_() - slots_[user].motors_set_ns > motor_hold_ms * 1'000'000)
        return {};
    return slots_[user].motors;
}

int PadSimulation::reads() const
{
    const std::lock_guard lock(mutex_);
    return reads_;
}

void PadSimulation::set_clock(std::function<int64_t()> clock)
{
    const std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

void PadSimulation::set_bus_installed(bool installed)
{
    const std::lock_guard lock(mutex_);
    bus_installed_ = installed;
}

void PadSimulation::rumble(uint8_t large_motor, uint8_t small_motor)
{
    const std::lock_guard lock(mutex_);
    pending_rumble_ = {large_motor, small_motor};
}

int PadSimulation::virtual_user() const
{
    const std::lock_guard lock(mutex_);
    return virtual_user_;
}

int PadSimulation::motor_writes(int user) const
{
    const std::lock_guard lock(mutex_);
    return valid(user) ? slots_[user].motor_writes : 0;
}

bool SimulatedPads::update()
{
    const std::lock_guard lock(world_.mutex_);
    // Every update call counts as a read, whether or not anything changed.
    ++world_.reads_;
    // Only the count is compared, so a plug followed by an unplug between two updates still
    // reports a change.
    const bool changed = world_.changes_ != seen_changes_;
    seen_changes_ = world_.changes_;
    return changed;
}

bool SimulatedPads::get_state(int user, PadState& state)
{
    const std::lock_guard lock(world_.mutex_);
    if (!valid(user) || !world_.slots_[user].capabilities)
        return false;
    state = world_.slots_[user].state;
    return true;
}

bool SimulatedPads::get_capabilities(int user, PadCapabilities& capabilities)
{
    const std::lock_guard lock(world_.mutex_);
    if (!valid(user) || !world_.slots_[user].capabilities)
        return false;
    capabilities = *world_.slots_[user].capabilities;
    return true;
}

bool SimulatedPads::set_state(int user, uint16_t left_motor, uint16_t right_motor)
{
    const std::lock_guard lock(world_.mutex_);
    if (!valid(user) || !world_.slots_[user].capabilities)
        return false;
    world_.slots_[user].motors = {left_motor, right_motor};
    // The time comes from the world's clock, so a test that replaced it controls when motors()
    // drops to zero.
    world_.slots_[user].motors_set_ns = world_.clock_();
    ++world_.slots_[user].motor_writes;
    return true;
}

uint32_t SimulatedBus::connect()
{
    const std::lock_guard lock(world_.mutex_);
    return world_.bus_installed_ ? bus_result::success : bus_result::bus_not_found;
}

uint32_t SimulatedBus::plug_in(int occupied_users, std::unique_ptr<VirtualPadTarget>& target)
{
    // Refused before any slot is touched, as the real bus does when all four indices are held.
    if (occupied_users >= pad_user_count)
        return bus_result::no_free_slot;
    const std::lock_guard lock(world_.mutex_);
    // The lowest free index is taken, the same one PadUsers would give the next pad, so discovery
    // finds the virtual pad there.
    for (int user = 0; user < pad_user_count; ++user) {
        if (!world_.slots_[user].capabilities) {
            world_.slots_[user] = {full_pad_capabilities(), {}, {}, 0, 0};
            world_.virtual_user_ = user;
            ++world_.changes_;
            target = std::make_unique<SimulatedTarget>(world_, user);
            return bus_result::success;
        }
    }
    return bus_result::no_free_slot;
}

uint32_t SimulatedBus::unplug(std::unique_ptr<VirtualPadTarget> target)
{
    // target must have come from plug_in on a SimulatedBus; the cast relies on that.
    const int user = static_cast<SimulatedTarget&>(*target).user();
    const std::lock_guard lock(world_.mutex_);
    world_.slots_[user] = {};
    world_.virtual_user_ = -1;
    ++world_.changes_;
    return bus_result::success;
}

} // namespace luma::platform
