/*
 * Filters the search line's key presses: Up and Down go to the list, and Enter calls the choose
 * callback.
 */
#include "list_keys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>

namespace luma::widgets {

ListKeys::ListKeys(QAbstractItemView& list, std::function<void()> choose, QObject* parent)
    : QObject(parent), list_(list), choose_(std::move(choose))
{
}

bool ListKeys::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The list receives the same event and moves its current index; returning true keeps the
        // line from also handling it.
        QCoreApplication::sendEvent(&list_, event);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose_();
        return true;
    default:
        // Other keys and all non-key events stay with the line, so typing still works.
        return false;
    }
}

} // namespace luma::widgets
