// The gamepad plugin: its state, its nine node kinds and its preferences page (update rate,
// the virtual pad, the pad fed into it).
#include "attribute_action_node.h"
#include "button_source_node.h"
#include "plugin_state.h"
#include "texts.h"

#include "platform/pad_sdl.h"
#include "platform/virtual_pad_uinput.h"
#include "sdk/node_kind.h"


namespace gamepad {

namespace {

using luma::sdk::tr;

Backends choose_backends(luma::platform::PadSimulation& simulation)
{
    luma_store* preferences = luma_plugin_preferences_store(luma::sdk::handle());
    if (luma_store_has_bool(preferences, "simulatedpads")
        && luma_store_get_bool(preferences, "simulatedpads")) {
        return {[&simulation] { return std::make_unique<luma::platform::SimulatedPads>(simulation); },
                [&simulation] { return std::make_unique<luma::platform::SimulatedBus>(simulation); }};
    }
    return {[] { return std::make_unique<luma::platform::SdlPads>(); },
            [] { return std::make_unique<luma::platform::UinputBus>(); }};
}

QByteArray virtual_status(const Game& game)
{
    switch (game.state()) {
    case Game::State::disabled: return tr("VirtualGamepad.Disabled");
    case Game::State::connecting: return tr("VirtualGamepad.Connecting");
    case Game::State::connected: {
        luma_tr* text = luma::sdk::tr_arg("VirtualGamepad.Connected.%1");
        luma_tr_str(text, game.pad().name().constData());
        return finish(text);
    }
    case Game::State::failed: break;
    }
    switch (game.error()) {
    case attach::no_driver: return tr("VirtualGamepad.ErrorNoDriver");
    case attach::no_free_slot: return tr("VirtualGamepad.ErrorNoFreeSlot");
    default: return tr("VirtualGamepad.ErrorUnknown");
    }
}

// Games read pads through several interfaces and a grab would blind this plugin too, so
// hiding the fed pad is the user's choice in the game or in Steam: this says how.
void explain_hiding()
{
    // Not waiting: the page's button runs inside a callback of the host.
    luma_plugin_show_message(luma::sdk::handle(), LUMA_MESSAGE_INFO,
                             tr("Preferences.HideFeedGamepad"), tr("Preferences.HideFeedGamepadHelp"));
}

void build_feed(luma_ui* ui, Game& game)
{
    QList<QByteArray> names{tr("None")};
    QList<int32_t> values{-1};
    for (int user = 0; user < luma::platform::pad_user_count; ++user) {
        if (user == game.user())
            continue;
        names << plugin().gamepads.gamepad(size_t(user))->name();
        values << user;
    }
    QList<const char*> options;
    for (const QByteArray& name : names)
        options << name.constData();
    lui_label(ui, nullptr, tr("Preferences.FeedGamepad"));
    game.set_feed(lui_select(ui, "feedgamepad", nullptr, options.data(), values.data(),
                             options.size(), -1));
    if (lui_button(ui, nullptr, tr("Preferences.HideFeedGamepad")))
        explain_hiding();
}

// The status bar's indicator for the virtual controller the feed drives; none while it is
// off.
void report_feed()
{
    const Game& game = plugin().gamepads.game();
    int state = LUMA_SERVICE_FAILED;
    switch (game.state()) {
    case Game::State::disabled: state = LUMA_SERVICE_HIDDEN; break;
    case Game::State::connecting: state = LUMA_SERVICE_CONNECTING; break;
    case Game::State::connected: state = LUMA_SERVICE_CONNECTED; break;
    case Game::State::failed: break;
    }
    luma::sdk::report_service("feed", "Preferences.VirtualGamepad", state,
                              state == LUMA_SERVICE_CONNECTED ? QByteArray() : virtual_status(game));
}

} // namespace

PluginState::PluginState()
    : gamepads([this] { return choose_backends(simulation); })
{
    const auto refresh = [] { luma_plugin_invalidate_preferences(luma::sdk::handle()); };
    QObject::connect(&gamepads, &Gamepads::metadata_changed, &gamepads, refresh);
    QObject::connect(&gamepads, &Gamepads::virtual_gamepad_state_changed, &gamepads, refresh);
    QObject::connect(&gamepads, &Gamepads::virtual_gamepad_state_changed, &gamepads, report_feed);
}

PluginState::~PluginState()
{
    // The pads going may change the virtual pad's state: nothing reads this state then.
    QObject::disconnect(&gamepads, nullptr, &gamepads, nullptr);
}

PluginState& plugin()
{
    return luma::sdk::state<PluginState>();
}

} // namespace gamepad

namespace luma::sdk {

const About about{"io.ostrand.gamepad", nullptr, ":/io.ostrand.gamepad/gamepad.png"};

std::unique_ptr<PluginState> make_state()
{
    return std::make_unique<gamepad::PluginState>();
}

void register_kinds(KindRegistrar& kinds)
{
    using namespace gamepad;
    kinds.add<OnButtonPressNode>();
    kinds.add<OnButtonReleaseNode>();
    kinds.add<PressButtonNode>();
    kinds.add<PressTriggerNode>();
    kinds.add<MoveStickNode>();
    kinds.add<RumbleNode>();
    kinds.add<RandomPressButtonNode>();
    kinds.add<RandomPressTriggerNode>();
    kinds.add<WiggleStickNode>();
}

} // namespace luma::sdk

extern "C" {

LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui)
{
    using luma::sdk::tr;
    lui_int(ui, "updatems", tr("Preferences.UpdateRate"), 240, 1, 1000);
    lui_label(ui, nullptr, tr("Preferences.UpdateRateDescription"));
    lui_start_group(ui, tr("Preferences.VirtualGamepad"));
    gamepad::Game& game = gamepad::plugin().gamepads.game();
    game.set_enabled(lui_checkbox(ui, "virtualenabled", tr("Preferences.Enabled"), false));
    lui_label(ui, nullptr, gamepad::virtual_status(game).constData());
    if (game.state() == gamepad::Game::State::connected)
        gamepad::build_feed(ui, game);
    lui_end_group(ui);
}

LUMA_ENTRY void lplugin_confirm_preferences(luma_store* store)
{
    if (luma_store_has_int(store, "updatems"))
        gamepad::plugin().gamepads.set_rate(luma_store_get_int(store, "updatems"));
}

LUMA_ENTRY void lplugin_migrate_load_preferences(luma_store* store)
{
    lplugin_confirm_preferences(store);
}

// For tests: the pads and bus used while the preference "simulatedpads" is set.
LUMA_ENTRY luma::platform::PadSimulation* gamepad_pad_simulation(void)
{
    return &gamepad::plugin().simulation;
}

} // extern "C"
