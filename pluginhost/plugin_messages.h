// Plugin messages on their way to the user: the shell installs a presenter (a box over the
// main window); without one (before the window exists, after it went, or without a display)
// each message is one line in the log and is answered with 0. Main thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace luma::pluginhost {

struct PluginMessage {
    QString plugin;      // the sending plugin's id
    int32_t level = 0;   // LUMA_MESSAGE_*; unknown levels are shown as errors
    QString title;
    QString text;
    uint32_t buttons = 0; // LUMA_BUTTON_* bits; never 0
    bool wait = true;     // false: shown, and answered 0 at once
};

// Answers with the LUMA_BUTTON_* pressed, or 0.
using MessagePresenter = std::function<uint32_t(const PluginMessage&)>;

// Replaces the presenter; an empty one makes messages go to the log.
void set_message_presenter(MessagePresenter presenter);
uint32_t present_message(const PluginMessage& message);

} // namespace luma::pluginhost
