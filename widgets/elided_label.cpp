/*
 * Paints its text itself, cut at the right with an ellipsis to fit the contents width; the tooltip
 * always carries the full text.
 */
#include "elided_label.h"

#include <QPainter>

namespace luma::widgets {

ElidedLabel::ElidedLabel(QWidget* parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::set_text(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setToolTip(text);
    // updateGeometry lets layouts reread sizeHint, whose width follows the text.
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts shrink the label freely; the full text stays reachable
    // through the tooltip.
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace luma::widgets
