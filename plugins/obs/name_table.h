// NameTable: one table of OBS's named things (scenes or inputs) with ids that never change.
// Main thread; a plain value owned by ObsModel.
//
// Why entries are never deleted: nodes hold ids, so an id must stay valid after OBS drops
// the thing, and a name that comes back must get its old id. Status 0 marks "not in OBS".
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>

namespace obs {

struct SceneItem {
    int source_id = -1;     // id in the input table
    int scene_item_id = -1; // OBS's id of the item within its scene
};

struct Entry {
    enum Status : quint32 { Absent = 0, Present = 1, ItemsLoaded = 2 };
    quint32 status = Absent;
    QByteArray name;
    QList<SceneItem> items; // scenes only
};

class NameTable {
public:
    // noun names the table in log lines ("scene", "input").
    explicit NameTable(const char* noun) : noun_(noun) {}

    int id_of(const QByteArray& name) const { return ids_.value(name, -1); }
    // The id of name, made (absent from OBS) when the name is new.
    int ensure(const QByteArray& name);
    const Entry* entry(int id) const;
    Entry* entry(int id);
    // The ids OBS currently has, in OBS's order.
    const QList<int>& order() const { return order_; }

    // Replaces the present set with the array's elements, named by element[key].
    void full_update(const QJsonArray& elements, const QString& key);
    // OBS made one (nothing when it is listed already).
    void add(const QByteArray& name);
    // OBS dropped one (nothing when it is not listed).
    void remove(const QByteArray& name);
    // OBS renamed one, keeping its id (nothing when old_name is unknown).
    void rename(const QByteArray& old_name, const QByteArray& new_name);

private:
    void list(int id);
    void mark_absent(Entry& entry);

    const char* noun_;
    QList<Entry> entries_; // index = id
    QHash<QByteArray, int> ids_;
    QList<int> order_;
};

} // namespace obs
