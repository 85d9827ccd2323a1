/*
 * Counts, for each app-wide action, how many panel servers are enabled; the action counts as
 * enabled while that count is above zero. A trigger reaches only the servers enabled at that
 * moment.
 */
#include "app_action.h"

#include <QAction>

namespace luma::widgets {

void AppAction::bind(QAction& entry)
{
    connect(&entry, &QAction::triggered, this, &AppAction::trigger);
    connect(this, &AppAction::is_enabled_changed, &entry, &QAction::setEnabled);
    // Sets the entry's state now, because is_enabled_changed fires only on later transitions.
    entry.setEnabled(is_enabled());
}

void AppAction::count_server(bool enabled)
{
    // set_enabled calls this only on a real flip, so the count moves by one each time: 0 to 1
    // enables the action, 1 to 0 disables it.
    enabled_servers_ += enabled ? 1 : -1;
    if (enabled && enabled_servers_ == 1)
        emit is_enabled_changed(true);
    else if (!enabled && enabled_servers_ == 0)
        emit is_enabled_changed(false);
}

ActiveAppAction::ActiveAppAction(AppAction& action, QObject* parent)
    : QObject(parent), action_(action)
{
    connect(&action, &AppAction::triggered, this, [this] {
        if (enabled_)
            emit triggered();
    });
}

ActiveAppAction::~ActiveAppAction()
{
    set_enabled(false);
}

void ActiveAppAction::set_enabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    action_.count_server(enabled);
    emit enabled_changed(enabled);
}

AppActions& app_actions()
{
    static AppActions actions;
    return actions;
}

} // namespace luma::widgets
