// Small helpers over the plugin's translations. Main thread.
#pragma once

#include "luma.h"

#include <QByteArray>

namespace gamepad {

// Ends a translation with arguments and returns its text (freeing the host's string).
QByteArray finish(luma_tr* text);

} // namespace gamepad
