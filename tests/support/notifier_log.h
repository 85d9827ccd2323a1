// Logging a notifier's child list signals into a SignalLog, each line naming the list's owner
// first (see model/notifier.h).
#pragma once

#include "model/notifier.h"
#include "support/signal_log.h"

namespace luma::test {

inline void watch_child_lists(SignalLog& log, model::Notifier& notifier,
                              const std::function<QString()>& state)
{
    using model::Notifier;
    log.watch(&notifier, &Notifier::before_added, "before_added", state);
    log.watch(&notifier, &Notifier::added, "added", state);
    log.watch(&notifier, &Notifier::before_moved, "before_moved", state);
    log.watch(&notifier, &Notifier::moved, "moved", state);
    log.watch(&notifier, &Notifier::before_removed, "before_removed", state);
    log.watch(&notifier, &Notifier::removed, "removed", state);
    log.watch(&notifier, &Notifier::external_move_emitted, "external_move_emitted", state);
    log.watch(&notifier, &Notifier::external_move_received, "external_move_received", state);
}

} // namespace luma::test
