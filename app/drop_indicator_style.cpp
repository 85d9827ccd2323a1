/*
 * Draws an item view's drop indicator as a two-pixel line in the highlight colour across the whole
 * viewport at the drop position. Every other primitive, and a drop indicator without an item view
 * or an option, is drawn by the proxied style.
 */
#include "drop_indicator_style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOption>

namespace luma::app {

void DropIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    if (element != PE_IndicatorItemViewItemDrop || !view || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    int y = option->rect.top();
    // A null rect means a drop on the empty area. The line then goes at the bottom of the root's
    // last row, or at y 0 when the view has no model or the root has no rows.
    if (option->rect.isNull()) {
        // Dropped on the empty area: below the last row of the root.
        const QAbstractItemModel* model = view->model();
        const int rows = model ? model->rowCount(view->rootIndex()) : 0;
        y = rows > 0 ? view->visualRect(model->index(rows - 1, 0, view->rootIndex())).bottom() : 0;
    }
    painter->save();
    painter->setPen(QPen(option->palette.highlight(), 2));
    painter->drawLine(0, y, view->viewport()->width(), y);
    painter->restore();
}

} // namespace luma::app
