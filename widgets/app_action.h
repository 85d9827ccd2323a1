// AppAction and ActiveAppAction: application-wide commands (cut, copy, paste, delete, select
// all) that the Edit menu offers and that whichever panel can serve them carries out. Main
// thread. A panel owns its ActiveAppActions; the five AppActions live for the whole process.
// Signals: AppAction::is_enabled_changed when its count of enabled servers moves between 0
// and 1; AppAction::triggered when triggered. ActiveAppAction::triggered when its AppAction
// was triggered while it is enabled; ActiveAppAction::enabled_changed when its flag flips.
#pragma once

#include <QObject>

class QAction;

namespace luma::widgets {

class AppAction : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool is_enabled() const { return enabled_servers_ > 0; }
    void trigger() { emit triggered(); }
    // The menu entry triggers this action and is enabled while any server is.
    void bind(QAction& entry);

signals:
    void is_enabled_changed(bool is_enabled);
    void triggered();

private:
    friend class ActiveAppAction;
    void count_server(bool enabled);

    int enabled_servers_ = 0;
};

class ActiveAppAction : public QObject {
    Q_OBJECT
public:
    explicit ActiveAppAction(AppAction& action, QObject* parent = nullptr);
    // A server that goes while enabled gives its count back first.
    ~ActiveAppAction() override;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);

signals:
    void triggered();
    void enabled_changed(bool enabled);

private:
    AppAction& action_;
    bool enabled_ = false;
};

// The five process-wide actions.
struct AppActions {
    AppAction cut;
    AppAction copy;
    AppAction paste;
    AppAction remove;
    AppAction select_all;
};
AppActions& app_actions();

} // namespace luma::widgets
