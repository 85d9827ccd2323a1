// FlashRowDelegate: the item delegate of the rack tree and the racks list: lights a row up
// for 500 ms when its node (or rack) received an event (from the top edge) or sent one on
// (from the bottom edge).
// Main thread. Owns its running animations, one per node and kind; keeps no other state.
// Signal: request_repaint on every step of an animation.
#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

#include <array>
#include <functional>

class QVariantAnimation;

namespace luma::widgets {

class FlashRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Kind { triggered = 0, emitted = 1 };

    // node_of names the node of a row.
    FlashRowDelegate(std::function<QUuid(const QModelIndex&)> node_of, QObject* parent = nullptr);
    ~FlashRowDelegate() override;

    // Starts the flash of node and kind, replacing a running one.
    void flash(const QUuid& node, Kind kind);
    // The running animation; null when none runs.
    QVariantAnimation* animation(const QUuid& node, Kind kind) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

signals:
    void request_repaint();

private:
    std::function<QUuid(const QModelIndex&)> node_of_;
    std::array<QHash<QUuid, QVariantAnimation*>, 2> running_;
};

} // namespace luma::widgets
