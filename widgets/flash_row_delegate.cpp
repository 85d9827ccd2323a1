/*
 * Keeps one fading colour animation per node and flash kind, and paints it beneath the normal
 * item. The flash is a half-second red gradient that fades to transparent, from the top edge for
 * triggered and from the bottom edge for emitted. Views must repaint on request_repaint, since the
 * delegate has no view of its own.
 */
#include "flash_row_delegate.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace luma::widgets {

FlashRowDelegate::FlashRowDelegate(std::function<QUuid(const QModelIndex&)> node_of,
                                   QObject* parent)
    : QStyledItemDelegate(parent), node_of_(std::move(node_of))
{
}

FlashRowDelegate::~FlashRowDelegate() = default;

void FlashRowDelegate::flash(const QUuid& node, Kind kind)
{
    // Ends any running flash of the same node and kind, so a new flash restarts at full colour.
    // take on a missing key returns null, and deleting null does nothing.
    delete running_[kind].take(node);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(500);
    animation->setStartValue(QColor(255, 0, 0, 100));
    animation->setEndValue(QColor(255, 0, 0, 0));
    // InCubic keeps the colour strong at first and drops it quickly near the end.
    animation->setEasingCurve(QEasingCurve::InCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, &FlashRowDelegate::request_repaint);
    connect(animation, &QVariantAnimation::finished, this, [this, node, kind, animation] {
        // Removes the entry only if it still points at this animation, so a flash that has since
        // replaced it stays in the map.
        if (running_[kind].value(node) == animation)
            running_[kind].remove(node);
        // deleteLater rather than delete, because this runs from the animation's own finished
        // signal.
        animation->deleteLater();
        emit request_repaint();
    });
    running_[kind].insert(node, animation);
    animation->start();
}

QVariantAnimation* FlashRowDelegate::animation(const QUuid& node, Kind kind) const
{
    return running_[kind].value(node);
}

void FlashRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const QUuid node = node_of_(index);
    for (Kind kind : {triggered, emitted}) {
        const QVariantAnimation* animation = running_[kind].value(node);
        if (!animation)
            continue;
        const QColor colour = animation->currentValue().value<QColor>();
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
        // Triggered puts the colour at stop 0 (top) and transparent at the bottom; emitted does
        // the reverse. Both can paint over the same row.
        gradient.setColorAt(kind == triggered ? 0 : 1, colour);
        gradient.setColorAt(kind == triggered ? 1 : 0, Qt::transparent);
        painter->fillRect(option.rect, gradient);
    }
    // The item itself is painted last, so its text stays on top of the flash.
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace luma::widgets
