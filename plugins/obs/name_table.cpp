/*
 * Maps names to ids that stay fixed: entries_ only grows and its index is the id, ids_ finds an id
 * by name, and order_ lists the present ids in OBS's order. ensure makes absent entries; list and
 * mark_absent move an entry between present and absent while keeping its id.
 */
#include "name_table.h"

#include <QJsonObject>
#include <QtDebug>

namespace obs {

int NameTable::ensure(const QByteArray& name)
{
    const int known = id_of(name);
    if (known >= 0)
        return known;
    qInfo("  Creating \"%s\"", name.constData());
    // A new entry starts Absent and only list() makes it Present, so a stored reference is not
    // shown as in OBS. Its id is the index just appended: the third entry gets 2.
    entries_.append(Entry{Entry::Absent, name, {}});
    const int id = int(entries_.size()) - 1;
    ids_.insert(name, id);
    return id;
}

const Entry* NameTable::entry(int id) const
{
    return id >= 0 && id < entries_.size() ? &entries_[id] : nullptr;
}

Entry* NameTable::entry(int id)
{
    return id >= 0 && id < entries_.size() ? &entries_[id] : nullptr;
}

void NameTable::full_update(const QJsonArray& elements, const QString& key)
{
    // Rebuilds order_ from the array; ids left in old were present but not listed now. Old order
    // [0,1,2] and an array naming ids 2 and 0 give order [2,0] and entry 1 absent.
    QList<int> old = std::exchange(order_, {});
    for (const QJsonValue& element : elements) {
        const int id = ensure(element.toObject().value(key).toString().toUtf8());
        list(id);
        old.removeOne(id);
    }
    for (int id : old)
        mark_absent(entries_[id]);
}

void NameTable::add(const QByteArray& name)
{
    qInfo("OBS model: applying partial %s update, adding \"%s\"", noun_, name.constData());
    list(ensure(name));
}

void NameTable::remove(const QByteArray& name)
{
    qInfo("OBS model: applying partial %s update, removing \"%s\"", noun_, name.constData());
    const int id = id_of(name);
    // Only a listed entry is dropped; the entry and its id stay for references.
    if (id < 0 || !order_.removeOne(id))
        return;
    mark_absent(entries_[id]);
}

void NameTable::rename(const QByteArray& old_name, const QByteArray& new_name)
{
    qInfo("OBS model: applying partial %s update, renaming \"%s\" to \"%s\"", noun_,
          old_name.constData(), new_name.constData());
    const int id = id_of(old_name);
    if (id < 0)
        return;
    // Another entry may hold the new name: a reference loaded while OBS was away, or one OBS
    // no longer has. The renamed entry, which OBS has, wins the name.
    const int holder = id_of(new_name);
    if (holder >= 0 && holder != id && order_.removeOne(holder))
        mark_absent(entries_[holder]);
    // Overwriting ids_ leaves the holder's entry with its name text, but id_of no longer finds it.
    ids_.remove(old_name);
    ids_.insert(new_name, id);
    entries_[id].name = new_name;
}

void NameTable::list(int id)
{
    // A name OBS repeats is listed once.
    if (order_.contains(id))
        return;
    // An entry already ItemsLoaded keeps that status when listed again.
    if (entries_[id].status == Entry::Absent)
        entries_[id].status = Entry::Present;
    order_.append(id);
}

void NameTable::mark_absent(Entry& entry)
{
    // A scene that comes back reports no stale items until its list is loaded again.
    entry.items.clear();
    entry.status = Entry::Absent;
}

} // namespace obs
