// Simulated pads and a simulated virtual-pad bus for tests: a PadSimulation is the world
// (four user indices, each free or holding a pad); the test plugs pads in and out and moves
// their controls, the read thread sees them through SimulatedPads, and a target plugged into
// SimulatedBus takes a free user index like a real virtual pad does, so discovery finds it.
// Motors stop motor_hold_ms after they were last set, as SDL's do, on a clock tests may
// replace.
//
// Threads: PadSimulation is shared (guarded by its mutex); SimulatedPads and SimulatedBus
// belong to the read thread.
#pragma once

#include "pad.h"
#include "virtual_pad.h"

#include <array>
#include <functional>
#include <mutex>
#include <optional>

namespace luma::platform {

class PadSimulation {
public:
    void plug(int user, const PadCapabilities& capabilities = full_pad_capabilities());
    void unplug(int user);
    void set_state(int user, const PadState& state);
    // What a user index shows now (for the virtual pad: its last report).
    PadState state(int user) const;
    // The motor speeds running on a user index (zero once the last setting's hold ran out),
    // and how many times they were set.
    std::pair<uint16_t, uint16_t> motors(int user) const;
    int motor_writes(int user) const;
    // How many times the pads were read (Pads::update calls).
    int reads() const;
    // The steady time in ns that motor holds run on (steady_ns by default).
    void set_clock(std::function<int64_t()> clock);
    // Whether the virtual-pad bus is there (false: connecting answers bus_not_found).
    void set_bus_installed(bool installed);
    // A game makes the virtual pad rumble.
    void rumble(uint8_t large_motor, uint8_t small_motor);
    // The user index of the plugged-in virtual pad; -1 for none.
    int virtual_user() const;

private:
    friend class SimulatedPads;
    friend class SimulatedBus;
    friend class SimulatedTarget;

    struct Slot {
        std::optional<PadCapabilities> capabilities;
        PadState state;
        std::pair<uint16_t, uint16_t> motors;
        int64_t motors_set_ns = 0;
        int motor_writes = 0;
    };

    mutable std::mutex mutex_;
    std::array<Slot, pad_user_count> slots_;
    bool bus_installed_ = true;
    int virtual_user_ = -1;
    uint64_t changes_ = 0; // pads plugged in or out so far
    int reads_ = 0;
    std::function<int64_t()> clock_ = steady_ns;
    std::optional<std::pair<uint8_t, uint8_t>> pending_rumble_;
};

class SimulatedPads : public Pads {
public:
    explicit SimulatedPads(PadSimulation& world) : world_(world) {}
    bool update() override;
    bool get_state(int user, PadState& state) override;
    bool get_capabilities(int user, PadCapabilities& capabilities) override;
    bool set_state(int user, uint16_t left_motor, uint16_t right_motor) override;

private:
    PadSimulation& world_;
    uint64_t seen_changes_ = 0;
};

class SimulatedBus : public VirtualPadBus {
public:
    explicit SimulatedBus(PadSimulation& world) : world_(world) {}
    uint32_t connect() override;
    uint32_t plug_in(int occupied_users, std::unique_ptr<VirtualPadTarget>& target) override;
    uint32_t unplug(std::unique_ptr<VirtualPadTarget> target) override;

private:
    PadSimulation& world_;
};

} // namespace luma::platform
