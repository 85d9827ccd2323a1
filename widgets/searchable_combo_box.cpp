/*
 * Shows the chosen item on a flat push button and, on click, opens a frameless popup with a search
 * line filtering a case-insensitive view of the items. The popup is built anew on each opening
 * from a copy of items_, and choosing a row maps it back to an item index and closes the popup.
 * popup_ is a QPointer, so it holds the popup while it is open and becomes null once it is deleted
 * after closing.
 */
#include "searchable_combo_box.h"

#include "list_keys.h"
#include "no_matches.h"
#include "texts.h"

#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QVBoxLayout>

namespace luma::widgets {

SearchableComboBox::SearchableComboBox(QWidget* parent)
    : QWidget(parent), button_(new QPushButton(this))
{
    button_->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    // The returned popup is discarded here.
    connect(button_, &QPushButton::clicked, this, [this] { open_popup(); });
    // Focus given to the combo box goes to the button.
    setFocusProxy(button_);
}

void SearchableComboBox::set_items(const QStringList& items)
{
    items_ = items;
    // A choice past the new end is dropped, emitting the change. For example, current 5 with 3 new
    // items becomes −1.
    if (current_ >= items_.size())
        set_current_index(-1);
    // The label is refreshed even when the index stays, because the text at that index may have
    // changed.
    button_->setText(current_ >= 0 ? items_[current_] : QString());
}

void SearchableComboBox::set_current_index(int index)
{
    // Out-of-range and unchanged indexes are ignored without a signal. With 3 items, 3 and −2 are
    // rejected.
    if (index < -1 || index >= items_.size() || index == current_)
        return;
    current_ = index;
    button_->setText(index >= 0 ? items_[index] : QString());
    emit current_index_changed(index);
}

QDialog* SearchableComboBox::open_popup()
{
    // A second call while the popup is open returns the same popup instead of building another.
    if (popup_)
        return popup_;
    popup_ = new QDialog(this, Qt::Popup | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    popup_->setStyleSheet(QStringLiteral("QDialog { border: 1px solid #ccc; }"));
    auto* search = new QLineEdit(popup_);
    search->setStyleSheet(QStringLiteral("QLineEdit { padding: 2px; }"));
    auto* list = new QListView(popup_);
    list->setStyleSheet(QStringLiteral("QListView::item {background-color: transparent;}"
                                       "QListView::item:selected {background-color: #90c8f6;color: #000;}"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* source = new QStringListModel(items_, popup_);
    auto* filter = new QSortFilterProxyModel(popup_);
    filter->setSourceModel(source);
    filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    list->setModel(filter);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(search);
    layout->addWidget(list);

    search->setPlaceholderText(tr_text("Search.Placeholder"));
    connect(search, &QLineEdit::textChanged, filter, [filter, list](const QString& text) {
        filter->setFilterFixedString(text);
        // Each filter change moves the selection to the first match, so Enter picks the top match.
        // With no match the index is invalid.
        list->setCurrentIndex(filter->index(0, 0));
    });
    // Inserted at position 1, between the search line and the list.
    layout->insertWidget(1, no_matches_label(*search, *filter, popup_));
    connect(list, &QListView::activated, this, [this, filter](const QModelIndex& index) {
        // The row is mapped to the unfiltered list before closing, while the popup and its filter
        // still exist.
        const int chosen = filter->mapToSource(index).row();
        popup_->close();
        set_current_index(chosen);
    });
    // A single click chooses, like keyboard activation.
    connect(list, &QListView::clicked, list, &QListView::activated);
    search->installEventFilter(new ListKeys(*list, [list] {
        // Enter with no match, and so no current row, does nothing.
        if (list->currentIndex().isValid())
            emit list->activated(list->currentIndex());
    }, search));
    // Preselects the current choice, or the first row when none. The filter is still empty, so
    // filter rows equal item rows.
    list->setCurrentIndex(filter->index(std::max(current_, 0), 0));

    // At least 200 pixels wide, placed just under the field's bottom-left corner.
    popup_->resize(std::max(width(), 200), 240);
    popup_->move(mapToGlobal(QPoint(0, height())));
    // Fades in, so the popup does not flash over the page.
    popup_->setWindowOpacity(0);
    auto* fade = new QPropertyAnimation(popup_, "windowOpacity", popup_);
    fade->setDuration(100);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    popup_->show();
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // Typing starts filtering at once.
    search->setFocus();
    return popup_;
}

} // namespace luma::widgets
