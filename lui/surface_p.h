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
    Impl(model::PropertyCollection& collection, Editing editing,
         const engine::ProjectManager* racks);
    ~Impl() override;

    Field* find(const QString& id) const { return fields.value(id); }
    // Puts field in the table under its id, replacing (and destroying) what was there.
    void adopt(Field* field);
    // Logs a builder's mistake; only the first of each surface, so a page rebuilt after
    // every edit does not flood the log.
    void warn_once(const QString& message);

    model::PropertyCollection& collection;
    const Editing editing;
    const engine::ProjectManager* racks;
    // Owned; a window that shows it may still delete it first (with every field's widget).
    QPointer<QWidget> page;
    RootContainer root;
    QHash<QString, Field*> fields; // owned
    QStringList anonymous;
    bool in_pass = false;
    bool warned = false;

signals:
    void invalidated(luma::lui::InvalidateMode mode);
};

} // namespace luma::lui
