// PageWidgets: the widgets of a page while it is on screen, as the page sees them. Made by
// the field widgets when a window shows the page (PageView); the settings pass and the page
// know them only through this interface, so neither needs a widget. Main thread.
// Signal: invalidated when one of its fields asks for a rebuild.
#pragma once

#include "invalidate_mode.h"
#include "property_writer.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace luma::lui {

class Declarations;
class GenerateContext;

class PageWidgets : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The page widget; null once a window that showed it deleted it.
    virtual QWidget* widget() const = 0;
    // One pass: build declares the page through the context (which records it in
    // declarations too), and the widgets follow what it declared. Ignored while a pass runs.
    virtual void run_pass(Declarations& declarations, const QString& prefix,
                          const std::function<void(GenerateContext&)>& build) = 0;

signals:
    void invalidated(luma::lui::InvalidateMode mode);
};

// Makes the widgets of a page whose edits go through editing.
using MakePageWidgets = std::unique_ptr<PageWidgets> (*)(const Editing& editing);

} // namespace luma::lui
