// PanelFrame: the frame the three main-window panels share: a title strip on top and a
// replaceable content widget below. Main thread. Owns its widgets, the content included
// (a replaced content is handed back to its caller, unparented).
#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;

namespace luma::widgets {

class ElidedLabel;

class PanelFrame : public QWidget {
    Q_OBJECT
public:
    explicit PanelFrame(QWidget* parent = nullptr);

    ElidedLabel& title() const { return *title_; }
    void set_title(const QString& title);
    QWidget* content() const { return content_; }
    // Shows content (or nothing) in the content area; the previous content is hidden and
    // unparented, not deleted.
    void set_content(QWidget* content);
    QSize sizeHint() const override { return {300, 300}; }

private:
    ElidedLabel* title_;
    QGridLayout* grid_;
    QPointer<QWidget> content_;
};

} // namespace luma::widgets
