// Surface's state: the page widget, the root container and the field table. Main thread;
// private to the builder. Signal: invalidated, re-emitted from every field.
#pragma once

#include "container.h"
#include "surface.h"

#include <QHash>
#include <QStringList>

namespace luma::lui {

class Surface::Impl : public QObject {
    Q_OBJECT
public:
    explicit Impl(Editing editing);
    ~Impl() override;

    Field* find(const QString& id) const { return fields.value(id); }
    // Puts field in the table under its id, replacing (and destroying) what was there.
    void adopt(Field* field);

    const Editing editing;
    // Owned; a window that shows it may still delete it first (with every field's widget).
    QPointer<QWidget> page;
    RootContainer root;
    QHash<QString, Field*> fields; // owned
    QStringList anonymous;
    bool in_pass = false;

signals:
    void invalidated(luma::lui::InvalidateMode mode);
};

} // namespace luma::lui
