// Rack: a named tree of nodes, enabled or not. Main thread. Owns its top-level Children.
// Signals: name_changed, is_enabled_changed, each only when the setter changes the value.
#pragma once

#include "children.h"

#include <QObject>
#include <QString>

namespace luma::model {

class Rack : public QObject {
    Q_OBJECT
public:
    explicit Rack(QObject* parent = nullptr) : QObject(parent) {}

    const QString& name() const { return name_; }
    void set_name(const QString& name);
    bool is_enabled() const { return is_enabled_; }
    void set_is_enabled(bool is_enabled);
    Children& children() { return children_; }
    const Children& children() const { return children_; }

signals:
    void name_changed(const QString& name);
    void is_enabled_changed(bool is_enabled);

private:
    QString name_;
    bool is_enabled_ = true;
    Children children_;
};

} // namespace luma::model
