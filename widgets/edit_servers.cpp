/*
 * Ties five ActiveAppActions to a view's keyboard focus by filtering the view's focus events.
 * Paste also follows the clipboard, so the Edit menu entries track whichever panel has focus.
 */
#include "edit_servers.h"

#include "clipboard_document.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QWidget>

namespace luma::widgets {

EditServers::EditServers(QWidget& view, QString paste_format, QObject* parent)
    : QObject(parent), cut(app_actions().cut), copy(app_actions().copy),
      paste(app_actions().paste), remove(app_actions().remove),
      select_all(app_actions().select_all), paste_format_(std::move(paste_format))
{
    view.installEventFilter(this);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &EditServers::update_paste);
    // Starts from the view's present focus, since a FocusIn sent earlier would not be seen.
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
    // The filter only watches; passing the event on lets the view handle focus as usual.
    return QObject::eventFilter(watched, event);
}

void EditServers::set_enabled(bool enabled)
{
    focused_ = enabled;
    // Paste is left out here because it also depends on the clipboard; update_paste sets it.
    for (ActiveAppAction* action : {&cut, &copy, &remove, &select_all})
        action->set_enabled(enabled);
    update_paste();
}

void EditServers::update_paste()
{
    // focused_ keeps paste off in an unfocused panel even when the clipboard changes.
    paste.set_enabled(focused_ && !clipboard_document(paste_format_).isEmpty());
}

} // namespace luma::widgets
