// The box that shows a plugin's message over the main window. Main thread.
#pragma once

#include "pluginhost/plugin_messages.h"

class QWidget;

namespace luma::widgets {

// Shows message in a box parented to window: a waiting message runs the box modally and
// answers with the LUMA_BUTTON_* pressed (0 when the box went without one); any other is shown
// without a modal loop and answered 0 at once.
uint32_t show_plugin_message(QWidget* window, const pluginhost::PluginMessage& message);

} // namespace luma::widgets
