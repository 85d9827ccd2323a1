// Surface: the widgets of one property page and the fields behind them, kept alive from
// pass to pass while the page is on screen. Main thread. Owns the page widget and every
// field; the command manager of its edits must outlive it.
//
// Identity: a keyed field is identified by its key (with the page prefix unless the key
// starts with "!"), never by its label; a keyless element (label, spacer, separator,
// button, group, columns) by its position among the keyless elements of the pass. A field
// whose identity is declared again keeps its widget; one not declared in a pass is destroyed
// with its widget, while its property stays in the collection.
#pragma once

#include "page_widgets.h"

#include <QWidget>

namespace luma::lui {

class Surface : public PageWidgets {
    Q_OBJECT
public:
    explicit Surface(Editing editing, QObject* parent = nullptr);
    ~Surface() override;

    QWidget* widget() const override;

    // The fields the pass did not declare go, and the page is laid out in declaration order.
    void run_pass(Declarations& declarations, const QString& prefix,
                  const std::function<void(GenerateContext&)>& build) override;

    class Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::lui
