// The gamepad plugin's own parts without a host: the attribute tables, effects and noise,
// the uinput mapping, user indices and poll rates; the read thread over simulated pads and a
// simulated bus; and the real uinput pad where /dev/uinput is writable.
#include "attributes.h"
#include "effects.h"
#include "read_thread.h"

#include "platform/pad_sdl.h"
#include "platform/pad_simulated.h"
#include "platform/pad_users.h"
#include "platform/virtual_pad_uinput.h"

#include <QTest>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <QDir>

#include <atomic>

using namespace gamepad;
using luma::platform::PadCapabilities;
using luma::platform::PadEvent;
using luma::platform::PadSimulation;
using luma::platform::PadState;
namespace button = luma::platform::pad_button;
namespace subtype = luma::platform::pad_subtype;

// Registers PadState as a metatype so it can be a QTest data column and be carried in a QVariant.
Q_DECLARE_METATYPE(PadState)

namespace {

Backends simulated(PadSimulation& world)
{
    // Both factories capture the same PadSimulation by reference, so pads and bus share one world,
    // and that world must outlive any ReadThread built from them.
    return {[&world] { return std::make_unique<luma::platform::SimulatedPads>(world); },
            [&world] { return std::make_unique<luma::platform::SimulatedBus>(world); }};
}

// The discovery marker: x 28888, y 48101 read back unsigned.
PadState marker()
{
    PadState state;
    state.thumb_lx = 28888;
    // Written through uint16_t so 48101 wraps into the signed field: 48101 - 65536 = -17435.
    state.thumb_ly = int16_t(uint16_t(48101));
    return state;
}

int64_t now_ns()
{
    // Monotonic time in nanoseconds, the base in which the Effect end times in these tests are
    // given.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A read-thread signal's calls, with their arguments, collected on the main thread: the
// thread emits on its own thread, where a signal spy would record them, racing the test.
template <typename... Args>
class Received : public QList<QList<QVariant>> {
public:
    template <typename Signal>
    Received(ReadThread& thread, Signal signal)
    {
        // context_ lives on the main thread and is the receiver, so Qt queues each emission to the
        // main thread. The append then happens there, while QTRY_* macros spin the event loop.
        // Destroying the Received object destroys context_, which drops the connection.
        QObject::connect(&thread, signal, &context_, [this](Args... args) {
            append(QList<QVariant>{QVariant::fromValue(args)...});
        });
    }

private:
    QObject context_;
};

// The pad numbers of the attribute changes seen.
QList<size_t> pads_of(const QList<QList<QVariant>>& spy)
{
    QList<size_t> pads;
    for (const QList<QVariant>& call : spy)
        pads << call[0].value<size_t>();
    return pads;
}

} // namespace

class TestGamepadCore : public QObject {
    Q_OBJECT
private slots:
    // ---- Tables ----------------------------------------------------------------------------

    void poll_period_data()
    {
        // Rows map a rate per second to a period in milliseconds: 1000/240 ≈ 4.17 gives 4, 1000/3
        // gives 333, and rates above 1000 are held at 1 ms.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("period");
        QTest::newRow("1000 per second") << 1000 << 1;
        QTest::newRow("240 per second") << 240 << 4;
        QTest::newRow("3 per second") << 3 << 333;
        QTest::newRow("1 per second") << 1 << 1000;
        QTest::newRow("faster than 1 ms") << 5000 << 1;
    }

    void poll_period()
    {
        QFETCH(int, rate);
        QFETCH(int, period);
        QCOMPARE(period_ms(rate), period);
    }

    void trigger_button_threshold_data()
    {
        // The trigger's button reads pressed only above 30, and only on its own side; the left one
        // stays released.
        QTest::addColumn<int>("trigger");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("released") << 0 << false;
        QTest::newRow("at the threshold") << 30 << false;
        QTest::newRow("past the threshold") << 31 << true;
        QTest::newRow("fully") << 255 << true;
    }

    void trigger_button_threshold()
    {
        QFETCH(int, trigger);
        QFETCH(bool, pressed);
        PadState state;
        state.right_trigger = uint8_t(trigger);
        QCOMPARE(read_attribute(attribute::button_right_trigger, state).pressed(), pressed);
        QCOMPARE(read_attribute(attribute::button_left_trigger, state).pressed(), false);
        // The analog trigger value is the raw byte over 255, so 31 gives about 0.12.
        QCOMPARE(read_attribute(attribute::trigger_right, state).value, trigger / 255.0);
    }

    void stick_scaling_data()
    {
        // -32768 maps to -1 and 32767 to 1, so each side has its own scale: -16384 gives exactly
        // -0.5, while one step right gives 1/32767.
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("value");
        QTest::newRow("full left") << -32768 << -1.0;
        QTest::newRow("full right") << 32767 << 1.0;
        QTest::newRow("centre") << 0 << 0.0;
        QTest::newRow("half left") << -16384 << -0.5;
        QTest::newRow("one step right") << 1 << 1 / 32767.0;
    }

    void stick_scaling()
    {
        QFETCH(int, raw);
        QFETCH(double, value);
        PadState state;
        state.thumb_lx = int16_t(raw);
        state.thumb_ry = int16_t(raw);
        const AttributeValue left = read_attribute(attribute::stick_left, state);
        const AttributeValue right = read_attribute(attribute::stick_right, state);
        QCOMPARE(left.x, value);
        QCOMPARE(right.y, value);
        // Each stick reports its own dead zone as a fraction of full scale.
        QCOMPARE(left.dead_zone, 7849 / 32767.0);
        QCOMPARE(right.dead_zone, 8689 / 32767.0);
        // Written back into a report, the value is the raw one again.
        PadState report;
        write_attribute(attribute::stick_left, left, report);
        QCOMPARE(report.thumb_lx, int16_t(raw));
    }

    void attributes_follow_capabilities()
    {
        // With full capabilities, every attribute index from 0 to attribute_count - 1 is offered,
        // in order.
        std::vector<size_t> all(attribute_count);
        std::iota(all.begin(), all.end(), size_t(0));
        QCOMPARE(attributes_of(luma::platform::full_pad_capabilities()), all);

        // A pad with A, B, the left trigger and stick and no motors.
        PadCapabilities small;
        small.report.buttons = button::a | button::b;
        small.report.left_trigger = 0xFF;
        small.report.thumb_ly = -64;
        // The small pad gets A and B (13, 14), its left trigger as both a button and an axis, and
        // the left stick from a nonzero thumb_ly. No motor attributes appear.
        QCOMPARE(attributes_of(small), (std::vector<size_t>{attribute::button_left_trigger, 13, 14,
                                                             attribute::trigger_left,
                                                             attribute::stick_left}));
    }

    void device_labels_data()
    {
        // Rows map a device subtype and an attribute index to a label. Special devices replace
        // some labels and keep the generic gamepad label for the rest, and one guitar label is
        // plain text rather than a key.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("attribute");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("is_key");
        QTest::newRow("gamepad A") << int(subtype::gamepad) << 13 << "GenericGamepad.ButtonA" << true;
        QTest::newRow("wheel stick") << int(subtype::wheel) << 19 << "WheelGamepad.StickLeft" << true;
        QTest::newRow("wheel trigger button") << int(subtype::wheel) << 10 << "WheelGamepad.TriggerLeft" << true;
        QTest::newRow("wheel A keeps its label") << int(subtype::wheel) << 13 << "GenericGamepad.ButtonA" << true;
        QTest::newRow("flight stick right stick") << int(subtype::flight_stick) << 20 << "FlightStickGamepad.StickRight" << true;
        QTest::newRow("guitar strum") << int(subtype::guitar) << 1 << "GuitarGamepad.ButtonDPadDown" << true;
        QTest::newRow("guitar whammy") << int(subtype::guitar) << 20 << "Whammy bar/vertical orientation" << false;
        QTest::newRow("drum kit bumper") << int(subtype::drum_kit) << 8 << "DrumkitGamepad.ButtonLeftShoulder" << true;
        QTest::newRow("drum kit motor") << int(subtype::drum_kit) << 21 << "GenericGamepad.MotorLarge" << true;
    }

    void device_labels()
    {
        QFETCH(int, kind);
        QFETCH(int, attribute);
        QFETCH(QString, label);
        QFETCH(bool, is_key);
        const AttributeLabel found = attribute_label(uint8_t(kind), size_t(attribute));
        QCOMPARE(QString::fromUtf8(found.text), label);
        QCOMPARE(found.is_key, is_key);
    }

    void device_names()
    {
        // Each subtype has its own name key with a %1 slot, while the arcade stick uses the
        // generic one.
        QCOMPARE(device_name_key(subtype::gamepad), "GenericGamepad.Name.%1");
        QCOMPARE(device_name_key(subtype::wheel), "WheelGamepad.Name.%1");
        QCOMPARE(device_name_key(subtype::flight_stick), "FlightStickGamepad.Name.%1");
        QCOMPARE(device_name_key(subtype::guitar), "GuitarGamepad.Name.%1");
        QCOMPARE(device_name_key(subtype::drum_kit), "DrumkitGamepad.Name.%1");
        QCOMPARE(device_name_key(subtype::arcade_stick), "GenericGamepad.Name.%1");
    }

    void report_to_uinput_and_back_data()
    {
        QTest::addColumn<PadState>("report");
        QTest::newRow("neutral") << PadState{};
        QTest::newRow("discovery marker") << marker();
        QTest::newRow("every button, d-pad up and left")
            << PadState{uint16_t(0xF7F5), 0, 0, 0, 0, 0, 0};
        QTest::newRow("d-pad down and right") << PadState{uint16_t(button::dpad_down | button::dpad_right), 0, 0, 0, 0, 0, 0};
        QTest::newRow("triggers") << PadState{0, 31, 255, 0, 0, 0, 0};
        QTest::newRow("axis extremes") << PadState{0, 0, 0, -32768, 32767, 32767, -32768};
    }

    void report_to_uinput_and_back()
    {
        QFETCH(PadState, report);
        PadState read;
        // report_events turns a report into input events, and apply_pad_event folds them back into
        // a neutral state, so every row must come back exactly as it went in.
        for (const PadEvent& event : luma::platform::report_events(report))
            luma::platform::apply_pad_event(read, event);
        QCOMPARE(read, report);
    }

    void uinput_events_use_the_xbox_driver_codes()
    {
        PadState report = marker();
        report.buttons = button::x | button::dpad_up;
        const std::vector<PadEvent> events = luma::platform::report_events(report);
        const auto has = [&](PadEvent event) { return std::ranges::find(events, event) != events.end(); };
        // X is 0x133, as the kernel's driver reports it; up is negative on Linux.
        QVERIFY(has({EV_KEY, 0x133, 1}));
        // A released button is still sent, with value 0, rather than being left out.
        QVERIFY(has({EV_KEY, 0x134, 0}));
        // Pressing up on the d-pad gives -1 on the hat's Y axis.
        QVERIFY(has({EV_ABS, ABS_HAT0Y, -1}));
        QVERIFY(has({EV_ABS, ABS_X, 28888}));
        // The Y axes are sent bitwise inverted: the marker's y of -17435 becomes 17434, and a
        // centred 0 becomes -1.
        QVERIFY(has({EV_ABS, ABS_Y, 17434})); // ~(-17435)
        QVERIFY(has({EV_ABS, ABS_RY, -1}));   // ~0
    }

    void user_indices_data()
    {
        // Each row feeds pads coming and going into PadUsers, and -1 in users means an empty
        // index.
        QTest::addColumn<QList<int>>("steps"); // +n: pad n comes, -n: pad n goes
        QTest::addColumn<QList<int>>("users"); // the pad at each user index after them
        QTest::newRow("in order") << QList<int>{1, 2} << QList<int>{1, 2, -1, -1};
        // A new pad takes the lowest free index, so pad 4 fills index 1, which pad 2 left.
        QTest::newRow("a gap is filled first") << QList<int>{1, 2, 3, -2, 4} << QList<int>{1, 4, 3, -1};
        QTest::newRow("a fifth pad waits") << QList<int>{1, 2, 3, 4, 5} << QList<int>{1, 2, 3, 4};
        // Pads beyond four wait in arrival order, so when pad 3 leaves, pad 5, the first to wait,
        // takes index 2.
        QTest::newRow("the waiting pad takes the freed index")
            << QList<int>{1, 2, 3, 4, 5, 6, -3} << QList<int>{1, 2, 5, 4};
        // Pad 5 leaves while still waiting, so when pad 1 then leaves, index 0 stays empty.
        QTest::newRow("a waiting pad that goes never comes") << QList<int>{1, 2, 3, 4, 5, -5, -1}
                                                             << QList<int>{-1, 2, 3, 4};
        QTest::newRow("a pad seen twice is one pad") << QList<int>{1, 1, 2} << QList<int>{1, 2, -1, -1};
    }

    void user_indices()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, users);
        luma::platform::PadUsers table;
        for (int step : steps) {
            if (step > 0)
                table.add(step);
            else
                table.remove(-step);
        }
        QList<int> seen;
        for (int user = 0; user < 4; ++user)
            seen << (table.pad_at(user) < 0 ? -1 : table.pad_at(user));
        QCOMPARE(seen, users);
        QCOMPARE(table.occupied(), int(std::ranges::count_if(users, [](int pad) { return pad >= 0; })));
    }

    void noise_properties()
    {
        for (int integer = -50; integer <= 50; ++integer)
            QCOMPARE(simplex_noise(integer) + 1.0, 1.0);
        double lowest = 0;
        double highest = 0;
        // 200000 steps of 0.00731 starting at -300 span about 1462 units. Across them the noise
        // must stay within [-1, 1], change by less than 1e-4 over a 1e-6 step, and spread by more
        // than 0.5.
        for (int step = 0; step < 200000; ++step) {
            const double t = step * 0.00731 - 300.0;
            const double n = simplex_noise(t);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
            QVERIFY2(std::abs(simplex_noise(t + 1e-6) - n) < 1e-4, qPrintable(QString::number(t)));
        }
        QVERIFY(lowest >= -1.0 && highest <= 1.0);
        // It does move: not a constant.
        QVERIFY(highest - lowest > 0.5);
        // The same input gives the same output, so the noise holds no hidden state.
        QCOMPARE(simplex_noise(123456.789), simplex_noise(123456.789));
    }

    void random_frequency_data()
    {
        // At the same setting a button runs 8 times faster than a trigger or stick: 0.5 against 4
        // Hz at 100, and 4 against 32 Hz at 200.
        QTest::addColumn<int>("frequency");
        QTest::addColumn<bool>("button");
        QTest::addColumn<double>("hz");
        QTest::newRow("default, trigger or stick") << 100 << false << 0.5;
        QTest::newRow("default, button") << 100 << true << 4.0;
        QTest::newRow("slowest") << 0 << false << 0.0625;
        QTest::newRow("fastest") << 200 << false << 4.0;
        QTest::newRow("fastest button") << 200 << true << 32.0;
    }

    void random_frequency()
    {
        QFETCH(int, frequency);
        QFETCH(bool, button);
        QFETCH(double, hz);
        QCOMPARE(random_frequency_hz(frequency, button), hz);
    }

    void effects_on_a_report()
    {
        const int64_t now = now_ns();
        PadState base;
        base.left_trigger = 100;
        base.buttons = button::b;
        Effects effects;
        Effect quiet{Effect::Mode::random, {}, 0.5, 0.0, 42.0, now + 1'000'000'000};
        effects[attribute::trigger_left] = quiet;
        // Amplitude 0 leaves the trigger as the base has it.
        QCOMPARE(apply_effects(base, effects, now), base);

        // A hold on index 13 adds A to the base's B. A hold on the right stick with x -1 and y 0.5
        // writes -32768 and 16384.
        Effect hold{Effect::Mode::hold, {1}, 0, 0, 0, now + 1'000'000'000};
        effects[13] = hold; // A
        Effect stick{Effect::Mode::hold, {0, -1.0, 0.5}, 0, 0, 0, now + 1'000'000'000};
        effects[attribute::stick_right] = stick;
        const PadState held = apply_effects(base, effects, now);
        QCOMPARE(held.buttons, uint16_t(button::a | button::b));
        QCOMPARE(held.thumb_rx, int16_t(-32768));
        QCOMPARE(held.thumb_ry, int16_t(16384));
        // Past their end the effects are gone.
        QCOMPARE(apply_effects(base, effects, now + 1'000'000'000), base);

        // A random stick stays within its range.
        Effect wiggle{Effect::Mode::random, {}, 4.0, 1.0, 7.0, now + 5'000'000'000};
        Effects wiggling;
        wiggling[attribute::stick_left] = wiggle;
        // Samples every 37 ms across the whole 5 s effect. The stick's vector must stay within the
        // unit circle, with 0.0001 allowed for rounding.
        for (int64_t t = 0; t < 5'000'000'000; t += 37'000'000) {
            const AttributeValue value = read_attribute(attribute::stick_left, apply_effects({}, wiggling, now + t));
            QVERIFY(std::hypot(value.x, value.y) <= 1.0001);
        }
    }

    // ---- The read thread over simulated pads ---------------------------------------------

    void unplugging_yields_one_metadata_change_and_no_attribute_changes()
    {
        PadSimulation world;
        ReadThread thread(simulated(world), 1000);
        Received<size_t, GamepadMetadata> metadata(thread, &ReadThread::gamepad_metadata_changed);
        Received<size_t, size_t, AttributeValue> attributes(thread, &ReadThread::gamepad_attribute_changed);
        thread.start();
        world.plug(0);
        // Plugging yields one metadata change, which marks the pad connected and lists every
        // attribute.
        QTRY_COMPARE(metadata.size(), 1);
        QVERIFY(metadata[0][1].value<GamepadMetadata>().connected);
        QCOMPARE(metadata[0][1].value<GamepadMetadata>().attributes.size(), attribute_count);

        world.set_state(0, PadState{button::a, 0, 0, 0, 0, 0, 0});
        // Pressing A yields one attribute change, for index 13, which reads pressed.
        QTRY_COMPARE(attributes.size(), 1);
        QCOMPARE(attributes[0][1].value<size_t>(), size_t(13));
        QVERIFY(attributes[0][2].value<AttributeValue>().pressed());

        world.unplug(0);
        QTRY_COMPARE(metadata.size(), 2);
        // Unplugging yields metadata with no attributes and no attribute changes. The 50 ms wait
        // confirms nothing arrives late.
        QVERIFY(!metadata[1][1].value<GamepadMetadata>().connected);
        QCOMPARE(metadata[1][1].value<GamepadMetadata>().attributes.size(), size_t(0));
        QTest::qWait(50);
        QCOMPARE(metadata.size(), 2);
        QCOMPARE(attributes.size(), 1);

        // Back with A still held: connected again, and A reads pressed from scratch.
        world.plug(0);
        world.set_state(0, PadState{button::a, 0, 0, 0, 0, 0, 0});
        QTRY_COMPARE(metadata.size(), 3);
        QTRY_COMPARE(attributes.size(), 2);
        // Both attribute changes are for pad 0, the same number the pad had before it was
        // unplugged.
        QCOMPARE(pads_of(attributes), QList<size_t>({0, 0}));
    }

    void virtual_pad_set_up_data()
    {
        // Columns: physical pads plugged, whether the bus is installed, the attach code expected,
        // and the user index the virtual pad should end at.
        QTest::addColumn<int>("pads");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("user");
        QTest::newRow("found after the physical pad") << 1 << true << attach::success << 1;
        QTest::newRow("no driver") << 1 << false << attach::no_driver << -1;
        QTest::newRow("no free slot") << 4 << true << attach::no_free_slot << -1;
    }

    void virtual_pad_set_up()
    {
        QFETCH(int, pads);
        QFETCH(bool, driver);
        QFETCH(int, result);
        QFETCH(int, user);
        PadSimulation world;
        for (int pad = 0; pad < pads; ++pad)
            world.plug(pad);
        world.set_bus_installed(driver);
        ReadThread thread(simulated(world), 1000);
        Received<int> success(thread, &ReadThread::virtual_gamepad_attach_success);
        Received<int> error(thread, &ReadThread::virtual_gamepad_attach_error);
        thread.start();
        thread.set_virtual_enabled(true);
        // Exactly one of the two signals fires. Success carries the virtual pad's user index, and
        // error carries the attach code.
        QTRY_COMPARE(success.size() + error.size(), 1);
        if (result == attach::success)
            QCOMPARE(success[0][0].toInt(), user);
        else
            QCOMPARE(error[0][0].toInt(), result);
        // Found or not, no marker is left on the bus; a failed set-up leaves no pad behind.
        QCOMPARE(world.virtual_user(), user);
        if (user >= 0)
            QCOMPARE(world.state(user), PadState{});

        thread.set_virtual_enabled(false);
        // Turning the virtual pad off takes it off the bus again.
        QTRY_COMPARE(world.virtual_user(), -1);
    }

    void fed_pad_and_effects_make_the_virtual_report()
    {
        PadSimulation world;
        world.plug(0);
        ReadThread thread(simulated(world), 1000);
        Received<int> success(thread, &ReadThread::virtual_gamepad_attach_success);
        thread.start();
        thread.set_virtual_enabled(true);
        QTRY_COMPARE(success.size(), 1);
        const int user = world.virtual_user();

        // Feeding pad 0 copies its whole report into the virtual pad.
        thread.set_feed(0);
        world.set_state(0, PadState{button::b, 100, 0, 0, 0, 0, 0});
        QTRY_COMPARE(world.state(user), (PadState{button::b, 100, 0, 0, 0, 0, 0}));

        Effect hold{Effect::Mode::hold, {1}, 0, 0, 0, now_ns() + 10'000'000'000};
        // A hold on attribute 13 of the virtual pad adds A over the fed B, and clearing it with
        // nullopt leaves only the fed state.
        thread.set_effect(virtual_pad, 13, hold);
        QTRY_COMPARE(world.state(user).buttons, uint16_t(button::a | button::b));
        thread.set_effect(virtual_pad, 13, std::nullopt);
        QTRY_COMPARE(world.state(user).buttons, uint16_t(button::b));

        // The virtual pad's own index is never fed into it.
        thread.set_feed(user);
        // Choosing the virtual pad's own index as the feed gives a neutral report instead.
        QTRY_COMPARE(world.state(user), PadState{});
    }

    void rumble_of_the_virtual_pad_reaches_its_motors_and_the_fed_pad()
    {
        PadSimulation world;
        world.plug(0);
        ReadThread thread(simulated(world), 1000);
        Received<int> success(thread, &ReadThread::virtual_gamepad_attach_success);
        Received<size_t, size_t, AttributeValue> attributes(thread, &ReadThread::gamepad_attribute_changed);
        thread.start();
        thread.set_feed(0);
        thread.set_virtual_enabled(true);
        QTRY_COMPARE(success.size(), 1);

        // A rumble of 255 and 51 arrives on the virtual pad. It is reported as 1.0 and 0.2
        // (51/255) on the virtual pad's motors and passed to fed pad 0 as 65535 and 13107 (0.2 ×
        // 65535).
        world.rumble(255, 51);
        // The last value reported for a pad and motor attribute, or -1 if there was none.
        const auto motor = [&](size_t pad, size_t attribute) {
            double last = -1;
            for (const QList<QVariant>& call : attributes) {
                if (call[0].value<size_t>() == pad && call[1].value<size_t>() == attribute)
                    last = call[2].value<AttributeValue>().value;
            }
            return last;
        };
        QTRY_COMPARE(motor(virtual_pad, attribute::motor_left), 1.0);
        QCOMPARE(motor(virtual_pad, attribute::motor_right), 0.2);
        // The fed pad feels it: its motors are set, sent once, and reported.
        QTRY_COMPARE(world.motors(0), (std::pair<uint16_t, uint16_t>{65535, 13107}));
        QCOMPARE(motor(0, attribute::motor_left), 1.0);
        QTest::qWait(30);
        // One motor write after 30 ms shows the rumble was passed on once, not on every poll.
        QCOMPARE(world.motor_writes(0), 1);
    }

    void long_rumble_is_renewed_before_the_pad_ends_it()
    {
        // A test clock for the thread and the pads, whose motors stop 65.535 s after they were
        // last set, as SDL's do.
        constexpr int64_t second = 1'000'000'000;
        // Atomic, because the test thread moves the time forward while the read thread and the
        // simulated pads read it.
        std::atomic<int64_t> now{1000 * second};
        const auto clock = [&now] { return now.load(); };
        PadSimulation world;
        world.set_clock(clock);
        world.plug(1);
        Backends backends = simulated(world);
        // The same clock drives the read thread, so effect end times and the pads' motor timeout
        // share one time base.
        backends.clock = clock;
        ReadThread thread(std::move(backends), 1000);
        Received<size_t, GamepadMetadata> metadata(thread, &ReadThread::gamepad_metadata_changed);
        thread.start();
        QTRY_COMPARE(metadata.size(), 1);

        const std::pair<uint16_t, uint16_t> full{65535, 0};
        // A 70-second hold on pad 1's left motor, longer than the 65.535 s the simulated pads keep
        // a motor running.
        thread.set_effect(1, attribute::motor_left, Effect{Effect::Mode::hold, {1}, 0, 0, 0, now + 70 * second});
        QTRY_COMPARE(world.motors(1), full);
        // Time moves 3 simulated seconds at a time, up to 69 s, and after each step the motor must
        // still be at full.
        for (int elapsed = 3; elapsed < 70; elapsed += 3) {
            now += 3 * second;
            // Two reads: one whole poll saw the new time.
            const int reads = world.reads();
            QTRY_VERIFY(world.reads() >= reads + 2);
            QVERIFY2(world.motors(1) == full, qPrintable(QString("stopped after %1 s").arg(elapsed)));
        }
        // Renewed, not resent on every poll.
        QCOMPARE(world.motor_writes(1), 3);
        // Two more seconds pass the 70 s end of the hold, so both motors stop.
        now += 2 * second;
        QTRY_COMPARE(world.motors(1), (std::pair<uint16_t, uint16_t>{0, 0}));
    }

    void pausing_stops_polling_until_resumed()
    {
        PadSimulation world;
        ReadThread thread(simulated(world), 1000);
        Received<size_t, GamepadMetadata> metadata(thread, &ReadThread::gamepad_metadata_changed);
        thread.start();
        world.plug(0);
        QTRY_COMPARE(metadata.size(), 1);
        // pause reports true only when it actually pauses, so a second call while paused returns
        // false.
        QVERIFY(thread.pause());
        QVERIFY(!thread.pause());
        QTest::qWait(20);
        // Connected after pausing, so only changes the thread reports from here on are counted. Y,
        // pressed while paused, must show up once, and only after resume.
        Received<size_t, size_t, AttributeValue> attributes(thread, &ReadThread::gamepad_attribute_changed);
        world.set_state(0, PadState{button::y, 0, 0, 0, 0, 0, 0});
        QTest::qWait(50);
        QCOMPARE(attributes.size(), 0);
        QVERIFY(thread.resume());
        QTRY_COMPARE(attributes.size(), 1);
    }

    // ---- The real back ends ----------------------------------------------------------------

    void real_back_ends_answer_no_driver_without_uinput_access()
    {
        // Runs only where /dev/uinput cannot be written. The real SDL and uinput back ends must
        // then fail with attach::no_driver.
        if (access("/dev/uinput", W_OK) == 0)
            QSKIP("/dev/uinput is writable here: the set-up would succeed");
        ReadThread thread({[] { return std::make_unique<luma::platform::SdlPads>(); },
                           [] { return std::make_unique<luma::platform::UinputBus>(); }},
                          1000);
        Received<int> error(thread, &ReadThread::virtual_gamepad_attach_error);
        thread.start();
        thread.set_virtual_enabled(true);
        QTRY_COMPARE(error.size(), 1);
        QCOMPARE(error[0][0].toInt(), attach::no_driver);
    }


    void real_uinput_pad_reads_back_through_evdev()
    {
        if (access("/dev/uinput", W_OK) != 0)
            QSKIP("/dev/uinput is missing or not writable here (no uinput module, or no udev "
                  "rule giving this user access): the real virtual pad is not tested");
        luma::platform::UinputBus bus;
        // Connecting the bus and plugging in at user 0 creates a real input device, which target
        // then owns.
        QCOMPARE(bus.connect(), luma::platform::bus_result::success);
        std::unique_ptr<luma::platform::VirtualPadTarget> target;
        QCOMPARE(bus.plug_in(0, target), luma::platform::bus_result::success);

        // The new device, found by its name among the event devices.
        libevdev* device = nullptr;
        int fd = -1;
        // Scans /dev/input/event* for up to 3 s until a device with the expected name and product
        // id appears. Devices that do not match are freed and closed, while the match is kept open
        // in device and fd.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (const QString& name : QDir("/dev/input").entryList({"event*"}, QDir::System)) {
                const int candidate = open(qPrintable("/dev/input/" + name), O_RDONLY | O_NONBLOCK);
                libevdev* opened = nullptr;
                if (candidate >= 0 && libevdev_new_from_fd(candidate, &opened) == 0) {
                    if (QByteArray(libevdev_get_name(opened)) == "Microsoft X-Box 360 pad"
                        && libevdev_get_id_product(opened) == 0x028E) {
                        device = opened;
                        fd = candidate;
                        return true;
                    }
                    libevdev_free(opened);
                }
                if (candidate >= 0)
                    close(candidate);
            }
            return false;
        }()), 3000);
        // The device must carry the expected vendor and version ids and support force-feedback
        // rumble.
        QCOMPARE(libevdev_get_id_vendor(device), 0x045E);
        QCOMPARE(libevdev_get_id_version(device), 0x0110);
        QVERIFY(libevdev_has_event_code(device, EV_FF, FF_RUMBLE));

        PadState report = marker();
        report.buttons = button::a | button::dpad_left;
        report.right_trigger = 200;
        // Submits the marker axes with A, d-pad left and right trigger 200. Events are then
        // drained with libevdev_next_event and folded into read until it equals what was sent.
        QCOMPARE(target->submit(report), luma::platform::bus_result::success);
        PadState read;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            input_event event;
            while (libevdev_next_event(device, LIBEVDEV_READ_FLAG_NORMAL, &event) == LIBEVDEV_READ_STATUS_SUCCESS)
                luma::platform::apply_pad_event(read, {event.type, event.code, event.value});
            return read == report;
        }()), 3000);
        libevdev_free(device);
        close(fd);
        // The target is handed back to the bus, which removes the device.
        QCOMPARE(bus.unplug(std::move(target)), luma::platform::bus_result::success);
    }
};

// A GUI-less main is enough, since nothing here creates widgets.
QTEST_GUILESS_MAIN(TestGamepadCore)
#include "tst_gamepad_core.moc"
