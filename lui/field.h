// Field: the base of every element of a property page: its invalidate flags, its pass state,
// the property it shows with the writer of its edits, and its widget with the row label.
// Main thread. Owns its widget and label (deleted with the field); the property belongs to
// the page's collection and outlives the field.
// Signal: invalidated when the field asks for a rebuild; never while it is disarmed, so
// what a pass itself changes does not start another pass.
#pragma once

#include "field_kind.h"
#include "property_writer.h"

#include "model/property.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

namespace luma::lui {

class Field : public QObject {
    Q_OBJECT
public:
    // The invalidate flags' bits, as Field::ValueChanged…
    using Flag = FieldFlag;
    using enum FieldFlag;
    static constexpr uint32_t default_flags = default_field_flags;
    // How a change of the value asks for a rebuild; the kinds that differ say so.
    static constexpr InvalidateMode change_mode = InvalidateMode::Queued;

    // property: null for fields that store nothing (labels, buttons, containers).
    Field(QString id, model::Property* property, const Editing& editing);
    ~Field() override;

    const QString& id() const { return id_; }
    model::Property* property() const { return property_; }
    QWidget* widget() const { return widget_; }
    // The row's label widget; null for a row without label.
    QLabel* label_widget() const { return label_; }

    // The row label; null for a row whose widget spans the row.
    virtual void set_label(const char* label);
    void set_enabled(bool enabled);
    void set_tooltip(const QString& text);

    uint32_t flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    bool did_invalidate() const { return did_invalidate_; }
    bool editing() const { return editing_; }

    // Pass bookkeeping: disarmed with default flags while the builder runs, armed after.
    void begin_pass();
    void end_pass();

signals:
    void invalidated(luma::lui::InvalidateMode mode);

protected:
    // Takes ownership of the field's widget.
    void set_widget(QWidget* widget);
    // Asks for a rebuild when the field is armed and flag is set.
    void ask(uint32_t flag, InvalidateMode mode = InvalidateMode::Queued);
    void write(model::PropertyValue value) { writer_.write(std::move(value)); }
    // write() for a slot of a widget signal whose immediate rebuild may drop this field
    // while the widget is still inside the signal: the widgets then go from the event loop.
    void write_from_signal(model::PropertyValue value);
    PropertyWriter& writer() { return writer_; }

    // Follows the property: show_value() on each change, then asks for a rebuild with mode.
    void watch_property(InvalidateMode mode);
    virtual void show_value() {}

    // Tracks keyboard focus of editor: sets editing and asks with bits 32 and 64.
    void watch_focus(QWidget* editor);
    virtual void focus_changed(bool /*has_focus*/) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString id_;
    model::Property* property_;
    PropertyWriter writer_;
    QPointer<QWidget> widget_;
    QPointer<QLabel> label_;
    QPointer<QWidget> focus_editor_;
    uint32_t flags_ = default_flags;
    bool did_invalidate_ = false;
    bool armed_ = false;
    bool editing_ = false;
    bool in_signal_ = false;
};

} // namespace luma::lui
