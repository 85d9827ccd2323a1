// Surface: the widgets of one property page and the fields behind them, kept alive from
// pass to pass while the page is on screen. Main thread. Owns the page widget and every
// field; the command manager of its edits must outlive it.
// Signal: invalidated when one of its fields asks for a rebuild.
//
// Identity: a keyed field is identified by its key (with the page prefix unless the key
// starts with "!"), never by its label; a keyless element (label, spacer, separator,
// button, group, columns) by its position among the keyless elements of the pass. A field
// whose identity is declared again keeps its widget; one not declared in a pass is destroyed
// with its widget, while its property stays in the collection.
#pragma once

#include "invalidate_mode.h"
#include "property_writer.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

namespace luma::lui {

class Declarations;
class GenerateContext;

class Surface : public QObject {
    Q_OBJECT
public:
    explicit Surface(Editing editing, QObject* parent = nullptr);
    ~Surface() override;

    QWidget* widget() const;

    // One pass: build declares the page through the context (which records it in
    // declarations too); the fields it did not declare go, and the page is laid out in
    // declaration order. Ignored while a pass runs.
    void run_pass(Declarations& declarations, const QString& prefix,
                  const std::function<void(GenerateContext&)>& build);

    class Impl;
    Impl& impl() const { return *impl_; }

signals:
    void invalidated(luma::lui::InvalidateMode mode);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::lui
