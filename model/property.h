// Property: one observable PropertyValue. Main thread.
// Signal: value_changed() after set() stored a value that differs from the old one.
#pragma once

#include "property_value.h"

#include <QObject>

namespace luma::model {

class Property : public QObject {
    Q_OBJECT
public:
    explicit Property(QObject* parent = nullptr) : QObject(parent) {}

    const PropertyValue& value() const { return value_; }
    void set(PropertyValue value);

signals:
    void value_changed();

private:
    PropertyValue value_;
};

} // namespace luma::model
