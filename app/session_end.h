// The session manager's commit-data request at log-off, as App answers it. Main thread.
// Why an interface: the toolkit's QSessionManager cannot be made outside a real session, so
// tests play the request through this.
#pragma once

#include <functional>

class QObject;

namespace luma::app {

class SessionEndRequest {
public:
    virtual ~SessionEndRequest() = default;
    // Whether the user may be asked something now (asks the session manager for it).
    virtual bool allows_interaction() = 0;
    // Stops the log-off.
    virtual void cancel() = 0;
    // Lets the log-off go on.
    virtual void release() = 0;
};

// Calls answer with every commit-data request of the running GUI application while context
// lives; nothing without a GUI application.
void on_session_end(QObject* context, std::function<void(SessionEndRequest&)> answer);

} // namespace luma::app
