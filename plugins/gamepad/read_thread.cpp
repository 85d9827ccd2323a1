/*
 * Runs a std::thread that polls the four physical pads through the back ends, sets their motors
 * and publishes changed attribute values and metadata as Qt signals. It also plugs in, discovers
 * and feeds the virtual pad. Main-thread calls write atomics (rate, run state, virtual request),
 * or write the effects and feed user under shared_mutex, then write the eventfd so the thread's
 * poll wakes at once. Each loop waits on the wake fd, on the timerfd armed at the rate and, when
 * present, on the target's wait handle, then follows any virtual-pad request and polls. Slots keep
 * each user's connection and last published values, so only differences are emitted.
 */
#include "read_thread.h"

#include <QDebug>
#include <QScopeGuard>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace gamepad {

using luma::platform::PadCapabilities;
using luma::platform::PadState;
using luma::platform::VirtualPadTarget;
namespace bus_result = luma::platform::bus_result;

namespace {

// Values of run_state: stop ends the loop for good; paused waits on the wake fd alone with the
// timer disarmed.
constexpr int run_stop = 0;
constexpr int run_running = 1;
constexpr int run_paused = 2;

// The discovery report: a left stick no pad shows by chance (x 28888, y 48101 as unsigned).
constexpr int16_t marker_x = 28888;
// Compared after casting the read thumb_ly to uint16_t, because the report field is an int16_t.
constexpr uint16_t marker_y = 48101;

// Running motors are set again after half the time a back end may run them for.
constexpr int64_t motor_renew_ns = luma::platform::motor_hold_ms * 1'000'000 / 2;

uint16_t motor_speed(double value)
{
    return uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
}

// Qt's type registry keeps each registered name pointing at the type's description inside
// this library. Left there when the plugin is unloaded, the entries would answer for the
// next copy of the plugin loaded into the process: with a type id of 0 when the copy lands
// at the same address ("Cannot queue arguments of type 'gamepad::GamepadMetadata'", so no
// pad is ever seen), or from unmapped memory otherwise. So the types leave the registry when
// this library's image does, as Qt's own converter registrations do.
void register_types()
{
    // The static lambda runs once per library image; the scope guard it returns lives in that
    // static and unregisters both types when the image's statics are destroyed.
    static const auto unregister = [] {
        qRegisterMetaType<GamepadMetadata>();
        qRegisterMetaType<AttributeValue>();
        return qScopeGuard([] {
            QMetaType::unregisterMetaType(QMetaType::fromType<GamepadMetadata>());
            QMetaType::unregisterMetaType(QMetaType::fromType<AttributeValue>());
        });
    }();
}

void drain(int fd)
{
    uint64_t count = 0;
    // The loop stops at the first short or failed read, which on these non-blocking fds means the
    // counter is empty.
    while (read(fd, &count, sizeof count) == ssize_t(sizeof count)) {
    }
}

} // namespace

int period_ms(int rate)
{
    // The inner max keeps a rate of 0 or below from dividing by zero; the outer keeps rates above
    // 1000 at 1 ms. For example, 240 gives 4 ms and 3 gives 333 ms.
    return std::max(1000 / std::max(rate, 1), 1);
}

class ReadThread::Impl {
public:
    Impl(ReadThread& q, Backends backends, int rate)
        : q(q), backends(std::move(backends)), rate(rate)
    {
        // Both fds are non-blocking so drain stops instead of blocking once they are empty.
        timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }

    ~Impl()
    {
        // Stop is stored before the wake, so the thread sees it on waking whether it was running
        // or paused, and join can return.
        run_state.store(run_stop);
        signal_wake();
        if (thread.joinable())
            thread.join();
        close(timer);
        close(wake);
    }

    void signal_wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
    }

    // ---- The thread ----------------------------------------------------------------------

    struct Slot {
        bool connected = false;
        // probe makes poll_slot query a user that is not connected. It is set at start, when the
        // back end reports a change, and when the virtual pad comes or goes.
        bool probe = false;
        std::vector<size_t> attributes;
        uint8_t subtype = luma::platform::pad_subtype::gamepad;
        AttributeValues values = neutral_values();
        // The last motor speeds written and the clock time of that write, used to detect changes
        // and to renew running motors.
        std::pair<uint16_t, uint16_t> motors_sent;
        int64_t motors_sent_ns = 0;
    };

    void run()
    {
        // The back ends are made here, so they are created, used and destroyed on this thread
        // alone.
        pads = backends.pads();
        bus = backends.bus();
        pads->update();
        for (Slot& slot : user_slots)
            slot.probe = true;
        poll_all();
        while (run_state.load() != run_stop) {
            // The state is read before the wait and again after it, since pause, resume or stop
            // may have been stored while the thread slept.
            wait(run_state.load());
            if (run_state.load() == run_stop)
                break;
            follow_virtual_request();
            poll_all();
        }
        // The target is unplugged before the bus that made it is destroyed.
        remove_target();
        bus.reset();
        pads.reset();
    }

    void wait(int state)
    {
        pollfd fds[3] = {{wake, POLLIN, 0}, {timer, POLLIN, 0}, {-1, POLLIN, 0}};
        if (state == run_running) {
            const int wanted = rate.load();
            // The timer is reprogrammed only when the rate changed. applied_rate is zeroed while
            // paused, so resuming always re-arms it.
            if (wanted != applied_rate) {
                const int period = period_ms(wanted);
                // For 240 polls per second the period is 4 ms (tv_sec 0, tv_nsec 4'000'000), used
                // both as the first expiry and as the interval.
                const timespec every{period / 1000, long(period % 1000) * 1'000'000};
                const itimerspec interval{every, every};
                timerfd_settime(timer, 0, &interval, nullptr);
                applied_rate = wanted;
            }
            // The third fd stays -1, which poll ignores, unless a target exists; its handle wakes
            // the loop so feed_virtual can service it.
            if (target)
                fds[2].fd = target->wait_handle();
            ::poll(fds, 3, -1);
        } else {
            const itimerspec off{};
            timerfd_settime(timer, 0, &off, nullptr);
            applied_rate = 0;
            ::poll(fds, 1, -1);
        }
        // Both fds are drained after any wake, so neither stays readable and makes the next poll
        // return at once.
        drain(wake);
        drain(timer);
    }

    void poll_all()
    {
        // A change reported by the back end makes every slot probe, which catches pads that have
        // just arrived.
        if (pads->update()) {
            for (Slot& slot : user_slots)
                slot.probe = true;
        }
        Effects effects[pad_count];
        int feed_user = -1;
        {
            // Copied under the lock, so the rest of the poll runs without blocking the main
            // thread's set_effect and set_feed.
            const std::lock_guard lock(shared_mutex);
            std::copy(std::begin(shared_effects), std::end(shared_effects), std::begin(effects));
            feed_user = feed;
        }
        const int64_t now = backends.clock();
        // A feed user of -1 matches no index, so no pad is fed.
        for (size_t user = 0; user < luma::platform::pad_user_count; ++user)
            poll_slot(user, effects[user], int(user) == feed_user, now);
        if (target)
            feed_virtual(effects[virtual_pad], feed_user, now);
    }

    void poll_slot(size_t user, const Effects& effects, bool fed, int64_t now)
    {
        Slot& slot = user_slots[user];
        // Unconnected slots that are not probed are skipped, so absent users cost nothing each
        // tick.
        if (!slot.connected && !slot.probe)
            return;
        slot.probe = false;
        PadState state;
        if (!pads->get_state(int(user), state)) {
            if (slot.connected) {
                // Resetting the slot clears its attributes, values and motor record, so a
                // returning pad publishes everything again.
                slot = {};
                metadata_changed(user);
            }
            return;
        }
        if (!slot.connected) {
            PadCapabilities capabilities;
            pads->get_capabilities(int(user), capabilities);
            slot.connected = true;
            slot.subtype = capabilities.subtype;
            slot.attributes = attributes_of(capabilities);
            slot.motors_sent = {};
            metadata_changed(user);
        }
        // A fed pad feels what games ask of the virtual one; actions add their effects.
        const double base_left = fed ? virtual_motors.first / 255.0 : 0.0;
        // virtual_motors holds byte speeds, so 128 becomes about 0.502 before effects are added.
        const double base_right = fed ? virtual_motors.second / 255.0 : 0.0;
        const std::pair<uint16_t, uint16_t> motors{
            motor_speed(motor_with_effects(attribute::motor_left, base_left, effects, now)),
            motor_speed(motor_with_effects(attribute::motor_right, base_right, effects, now))};
        // Nonzero speeds are written again once motor_renew_ns has passed since the last write,
        // even when unchanged; all-zero speeds are written only when they change.
        const bool running_out = motors != std::pair<uint16_t, uint16_t>{}
                                 && now - slot.motors_sent_ns >= motor_renew_ns;
        if (motors != slot.motors_sent || running_out) {
            pads->set_state(int(user), motors.first, motors.second);
            slot.motors_sent = motors;
            slot.motors_sent_ns = now;
        }
        AttributeValues values{};
        for (size_t index : slot.attributes)
            values[index] = read_attribute(index, state);
        // The motor attributes report what was written, scaled back to 0..1 from the 16-bit value.
        values[attribute::motor_left].value = motors.first / 65535.0;
        values[attribute::motor_right].value = motors.second / 65535.0;
        publish(user, slot, values);
    }

    void publish(size_t pad, Slot& slot, const AttributeValues& values)
    {
        bool changed = false;
        for (size_t index : slot.attributes) {
            // Only the slot's own attributes are compared. Each difference updates the cached
            // value and emits its signal, and gamepad_changed follows once.
            if (values[index] == slot.values[index])
                continue;
            slot.values[index] = values[index];
            changed = true;
            emit q.gamepad_attribute_changed(pad, index, values[index]);
        }
        if (changed)
            emit q.gamepad_changed(pad);
    }

    void metadata_changed(size_t pad)
    {
        const Slot& slot = user_slots[pad];
        qInfo("Gamepad: updated metadata of gamepad %i with %i attributes", int(pad),
              int(slot.attributes.size()));
        emit q.gamepad_metadata_changed(pad, {slot.connected, slot.subtype, slot.attributes});
        emit q.gamepad_is_connected_changed(pad);
        emit q.gamepad_any_metadata_changed();
    }

    // ---- The virtual pad -----------------------------------------------------------------

    void follow_virtual_request()
    {
        const bool wanted = virtual_wanted.load();
        // attempted keeps a failed setup from being retried on every tick. It clears only when the
        // request is withdrawn, so disabling and enabling again retries.
        if (wanted && !target && !attempted) {
            attempted = true;
            const int result = set_up_virtual();
            if (result == attach::success)
                emit q.virtual_gamepad_attach_success(target_user);
            else
                emit q.virtual_gamepad_attach_error(result);
        } else if (!wanted) {
            attempted = false;
            remove_target();
        }
    }

    int set_up_virtual()
    {
        // The bus connection is made once and kept across later targets.
        if (!bus_connected) {
            qInfo("Gamepad: connecting to ViGEm");
            if (!bus) {
                qWarning("Gamepad: could not allocate ViGEm driver connection");
                return attach::failed;
            }
            const uint32_t error = bus->connect();
            if (error != bus_result::success) {
                qWarning("Gamepad: could not connect to ViGEm driver - error %#x", error);
                return attach::no_driver;
            }
            bus_connected = true;
        }
        qInfo("Gamepad: attaching ViGEm target");
        pads->update();
        int occupied = 0;
        for (int user = 0; user < luma::platform::pad_user_count; ++user) {
            PadState ignored;
            occupied += pads->get_state(user, ignored) ? 1 : 0;
        }
        std::unique_ptr<VirtualPadTarget> made;
        uint32_t error = bus->plug_in(occupied, made);
        // wait_ready runs only after a successful plug_in; an error in either gives the same
        // no_free_slot result.
        if (error == bus_result::success)
            error = made->wait_ready();
        if (error != bus_result::success) {
            qWarning("Gamepad: could not add ViGEm target - error %#x", error);
            if (made)
                bus->unplug(std::move(made));
            return attach::no_free_slot;
        }
        // The listener stores the rumble bytes games ask for. The next poll uses them as the fed
        // pad's base motor speeds and as the virtual pad's motor values.
        error = made->set_rumble_listener([this](uint8_t large, uint8_t small) {
            virtual_motors = {large, small};
        });
        if (error != bus_result::success) {
            qWarning("Gamepad: could not register listener to ViGEm target - error %#x", error);
            unplug(std::move(made));
            return attach::failed;
        }
        const int user = discover(*made);
        if (user < 0) {
            qWarning("Gamepad: could not discover ViGEm target: timed out");
            unplug(std::move(made));
            return attach::failed;
        }
        qInfo("Gamepad: ViGEm target set up successfully as user %i", user);
        target = std::move(made);
        target_user = user;
        // State left from an earlier target is cleared. The virtual slot lists every attribute, so
        // publish compares all of them.
        last_report = {};
        virtual_motors = {};
        virtual_slot = {};
        virtual_slot.connected = true;
        for (size_t index = 0; index < attribute_count; ++index)
            virtual_slot.attributes.push_back(index);
        // The new pad holds a user index itself, so every slot probes and picks it up among the
        // physical pads too.
        for (Slot& slot : user_slots)
            slot.probe = true;
        emit q.gamepad_metadata_changed(virtual_pad, {true, virtual_slot.subtype, virtual_slot.attributes});
        emit q.gamepad_is_connected_changed(virtual_pad);
        emit q.gamepad_any_metadata_changed();
        return attach::success;
    }

    // The user index the new pad became: the one that reads the marker report back.
    int discover(VirtualPadTarget& made)
    {
        qInfo("Gamepad: discovering ViGEm target");
        PadState marker;
        marker.thumb_lx = marker_x;
        marker.thumb_ly = int16_t(marker_y);
        int found = -1;
        // Searches for up to one second, retrying every 10 ms, until a user reads the marker back;
        // a submit error ends the search early with -1.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (found < 0 && std::chrono::steady_clock::now() < deadline) {
            const uint32_t error = made.submit(marker);
            if (error != bus_result::success) {
                qWarning("Gamepad: could not update ViGEm target - error %#x", error);
                break;
            }
            pads->update();
            for (int user = 0; user < luma::platform::pad_user_count && found < 0; ++user) {
                PadState state;
                if (pads->get_state(user, state) && state.thumb_lx == marker_x
                    && uint16_t(state.thumb_ly) == marker_y)
                    found = user;
            }
            if (found < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A neutral report is sent whether or not the pad was found, so the marker does not stay
        // on the pad.
        made.submit(PadState{});
        return found;
    }

    void feed_virtual(const Effects& effects, int feed_user, int64_t now)
    {
        target->service();
        PadState base;
        // The target's own user is never the base; reading it would feed its previous report back
        // into itself.
        if (feed_user >= 0 && feed_user != target_user)
            pads->get_state(feed_user, base);
        const PadState report = apply_effects(base, effects, now);
        // A report is submitted only when it differs from the last one, and last_report is updated
        // even when the submit fails.
        if (report != last_report) {
            const uint32_t error = target->submit(report);
            if (error != bus_result::success)
                qWarning("Gamepad: could not update ViGEM target - error %#x", error);
            last_report = report;
        }
        AttributeValues values{};
        // Attributes before motor_left are read from the report; the two motors come from the
        // games' rumble instead.
        for (size_t index = 0; index < attribute::motor_left; ++index)
            values[index] = read_attribute(index, report);
        values[attribute::motor_left].value = virtual_motors.first / 255.0;
        values[attribute::motor_right].value = virtual_motors.second / 255.0;
        publish(virtual_pad, virtual_slot, values);
    }

    void unplug(std::unique_ptr<VirtualPadTarget> made)
    {
        const uint32_t error = bus->unplug(std::move(made));
        if (error != bus_result::success)
            qWarning("Gamepad: could not remove ViGEm target - error %#x", error);
    }

    void remove_target()
    {
        if (!target)
            return;
        unplug(std::move(target));
        target_user = -1;
        virtual_slot = {};
        for (Slot& slot : user_slots)
            slot.probe = true;
        emit q.gamepad_metadata_changed(virtual_pad, {});
        emit q.gamepad_is_connected_changed(virtual_pad);
        emit q.gamepad_any_metadata_changed();
    }

    ReadThread& q;
    Backends backends;

    // Shared with the main thread.
    std::atomic<int> rate;
    // Starts as running, so the thread polls as soon as start is called.
    std::atomic<int> run_state{run_running};
    std::atomic<bool> virtual_wanted{false};
    std::mutex shared_mutex;
    Effects shared_effects[pad_count];
    // feed and shared_effects are guarded by shared_mutex; timer and wake are only written in the
    // constructor.
    int feed = -1;
    int timer = -1;
    int wake = -1;

    // The thread's own.
    std::unique_ptr<luma::platform::Pads> pads;
    std::unique_ptr<luma::platform::VirtualPadBus> bus;
    bool bus_connected = false;
    std::array<Slot, luma::platform::pad_user_count> user_slots;
    // 0 means the timer is disarmed; any real rate differs from it and forces a reprogram.
    int applied_rate = 0;
    bool attempted = false;
    std::unique_ptr<VirtualPadTarget> target;
    int target_user = -1;
    PadState last_report;
    std::pair<uint8_t, uint8_t> virtual_motors;
    Slot virtual_slot;

    std::thread thread;
};

ReadThread::ReadThread(Backends backends, int rate)
{
    register_types();
    impl_ = std::make_unique<Impl>(*this, std::move(backends), rate);
}

ReadThread::~ReadThread() = default;

void ReadThread::start()
{
    // A second call does nothing while the thread is joinable.
    if (!impl_->thread.joinable())
        impl_->thread = std::thread([d = impl_.get()] { d->run(); });
}

void ReadThread::set_rate(int rate)
{
    impl_->rate.store(rate);
    impl_->signal_wake();
}

bool ReadThread::pause()
{
    int expected = run_running;
    // The compare-and-swap only moves running to paused, so pausing after stop or pausing twice
    // returns false; the wake is sent either way.
    const bool paused = impl_->run_state.compare_exchange_strong(expected, run_paused);
    impl_->signal_wake();
    return paused;
}

bool ReadThread::resume()
{
    int expected = run_paused;
    const bool resumed = impl_->run_state.compare_exchange_strong(expected, run_running);
    impl_->signal_wake();
    return resumed;
}

void ReadThread::set_virtual_enabled(bool enabled)
{
    impl_->virtual_wanted.store(enabled);
    impl_->signal_wake();
}

void ReadThread::set_feed(int user)
{
    {
        const std::lock_guard lock(impl_->shared_mutex);
        impl_->feed = user;
    }
    impl_->signal_wake();
}

void ReadThread::set_effect(size_t pad, size_t attribute, std::optional<Effect> effect)
{
    // A pad or attribute index out of range is ignored without waking the thread.
    if (pad >= pad_count || attribute >= attribute_count)
        return;
    {
        const std::lock_guard lock(impl_->shared_mutex);
        impl_->shared_effects[pad][attribute] = effect;
    }
    impl_->signal_wake();
}

} // namespace gamepad
