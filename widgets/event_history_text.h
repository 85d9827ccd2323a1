// The words for one entry of a rack's event history, as the rack panel lists them:
// "12:03:05.120  Compare 'message is !scene' received {user: ann, message: hi}". Main thread.
#pragma once

#include "engine/event_history.h"

namespace luma::widgets {

QString history_line(const engine::EventHistory::Entry& entry);

} // namespace luma::widgets
