// Profile: the racks of a project in display and file order. Main thread. Holds ids only.
// Each change is announced by a before_ signal (list unchanged) and its pair (list changed).
// move() takes the final index of the moved id, as QList::move does.
#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

namespace luma::model {

class Profile : public QObject {
    Q_OBJECT
public:
    explicit Profile(QObject* parent = nullptr) : QObject(parent) {}

    const QList<QUuid>& rack_ids() const { return ids_; }
    size_t size() const { return size_t(ids_.size()); }
    // The index of id, or -1.
    qsizetype index_of(const QUuid& id) const { return ids_.indexOf(id); }

    bool insert(size_t index, const QUuid& id);
    bool move(size_t from_index, size_t to_index);
    bool remove(size_t index);

signals:
    void before_rack_added(const QUuid& id, size_t index);
    void rack_added(const QUuid& id, size_t index);
    void before_rack_moved(size_t from_index, size_t to_index);
    void rack_moved(size_t from_index, size_t to_index);
    void before_rack_removed(const QUuid& id, size_t index);
    void rack_removed(const QUuid& id, size_t index);

private:
    QList<QUuid> ids_;
};

} // namespace luma::model
