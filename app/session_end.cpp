/*
 * Adapts the GUI application's commitDataRequest signal to the SessionEndRequest interface. Each
 * request is wrapped in a ToolkitRequest that forwards interaction, cancel and release to the
 * QSessionManager, and the wrapper is passed to the stored callback.
 */
#include "session_end.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace luma::app {

namespace {

class ToolkitRequest : public SessionEndRequest {
public:
    explicit ToolkitRequest(QSessionManager& manager) : manager_(manager) {}
    bool allows_interaction() override { return manager_.allowsInteraction(); }
    void cancel() override { manager_.cancel(); }
    void release() override { manager_.release(); }

private:
    QSessionManager& manager_;
};

} // namespace

void on_session_end(QObject* context, std::function<void(SessionEndRequest&)> answer)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // With only a QCoreApplication, as in a headless run, nothing is connected and answer is never
    // called.
    if (!application)
        return;
    QObject::connect(application, &QGuiApplication::commitDataRequest, context,
                     [answer = std::move(answer)](QSessionManager& manager) {
                         // The wrapper lives only for this call, so answer must not keep a
                         // reference to it.
                         ToolkitRequest request(manager);
                         answer(request);
                     });
}

} // namespace luma::app
