// ListKeys: lets a search line steer the list below it: Up and Down move in the list, Enter
// chooses its current entry. Main thread. Install it as the line's event filter; the list
// must outlive it.
#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;

namespace luma::widgets {

class ListKeys : public QObject {
    Q_OBJECT
public:
    ListKeys(QAbstractItemView& list, std::function<void()> choose, QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView& list_;
    std::function<void()> choose_;
};

} // namespace luma::widgets
