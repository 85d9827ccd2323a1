/*
 * Lays out a fixed-height title strip above a content area whose grid holds at most one widget at
 * a time. set_content swaps that widget and detaches the old one rather than deleting it.
 */
#include "panel_frame.h"

#include "elided_label.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace luma::widgets {

PanelFrame::PanelFrame(QWidget* parent)
    : QWidget(parent), title_(new ElidedLabel), grid_(new QGridLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("PanelTitleStrip"));
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Light);
    // One text line plus 20px; for example, 16px text gives a 36px strip, which leaves room for
    // the 4px top and bottom margins.
    strip->setFixedHeight(fontMetrics().height() + 20);
    auto* strip_layout = new QHBoxLayout(strip);
    strip_layout->setContentsMargins(8, 4, 8, 4);
    strip_layout->addWidget(title_);
    layout->addWidget(strip);
    // In a widget of its own, so that the title stays on top while there is no content.
    auto* area = new QWidget;
    area->setLayout(grid_);
    grid_->setContentsMargins(6, 6, 6, 6);
    grid_->setSpacing(4);
    // Stretch 1 gives the content area all the height left below the strip.
    layout->addWidget(area, 1);
}

void PanelFrame::set_title(const QString& title)
{
    title_->set_text(title);
}

void PanelFrame::set_content(QWidget* content)
{
    // content_ is a QPointer, so a content deleted elsewhere reads as null here and is not
    // touched.
    if (content == content_)
        return;
    if (content_) {
        grid_->removeWidget(content_);
        content_->hide();
        // Unparenting keeps the frame from deleting the widget along with itself; the widget goes
        // back to whoever supplied it.
        content_->setParent(nullptr);
    }
    content_ = content;
    if (content) {
        grid_->addWidget(content, 0, 0);
        content->show();
    }
}

} // namespace luma::widgets
