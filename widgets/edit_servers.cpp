#include "edit_servers.h"

#include <QFocusEvent>
#include <QWidget>

namespace luma::widgets {

EditServers::EditServers(QWidget& view, QObject* parent)
    : QObject(parent), cut(app_actions().cut), copy(app_actions().copy),
      paste(app_actions().paste), remove(app_actions().remove),
      select_all(app_actions().select_all)
{
    view.installEventFilter(this);
    set_enabled(view.hasFocus());
}

bool EditServers::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        set_enabled(true);
    else if (event->type() == QEvent::FocusOut
             // An opening menu (the Edit menu itself) takes focus only for a while.
             && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        set_enabled(false);
    return QObject::eventFilter(watched, event);
}

void EditServers::set_enabled(bool enabled)
{
    for (ActiveAppAction* action : {&cut, &copy, &paste, &remove, &select_all})
        action->set_enabled(enabled);
}

} // namespace luma::widgets
