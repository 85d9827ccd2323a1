// The table that interns attribute names to small integers in the order first seen, so a
// node's page can offer attributes in a select while its project stores their names. Names
// it does not know (from a later version) are kept and written back unchanged. Main thread;
// owned by the plugin state.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

namespace gamepad {

class AttributeNames {
public:
    int intern(const QByteArray& name);
    // The name of an interned integer; empty for one never handed out.
    QByteArray name(int id) const;

private:
    QHash<QByteArray, int> ids_;
    QList<QByteArray> names_;
};

} // namespace gamepad
