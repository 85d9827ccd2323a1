/*
 * Builds the update dialog from its view model: a splitter holding the component list and a
 * details pane, and a bottom row whose buttons depend on can_install. Row changes and the model's
 * signals drive fill_list and show_current, which pull every text from the model by row index. The
 * splitter layout is read from the settings on construction and written back in done, however the
 * dialog closes.
 */
#include "update_window.h"

#include "widgets/texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTextBrowser>

namespace luma::updater {

namespace {

// The one settings key used both to restore the layout in the constructor and to save it in done.
const QString state_key = QStringLiteral("UpdateWindow/State");

QPushButton* bottom_button(const char* key, QWidget* parent)
{
    auto* button = new QPushButton(widgets::tr_text(key), parent);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 12px; min-width: 64px; }"));
    return button;
}

} // namespace

UpdateWindow::UpdateWindow(QWidget* main_window, UpdateManager& manager, QSettings& settings)
    : QDialog(main_window), model_(main_window, manager), settings_(settings),
      splitter_(new QSplitter(this)), list_(new QListWidget), caption_(new QLabel),
      toggle_(new QPushButton), description_(new QTextBrowser)
{
    setObjectName(QStringLiteral("UpdateWindow"));
    setWindowTitle(widgets::tr_text("UpdateWindow.Title"));
    resize(720, 440);

    list_->setStyleSheet(QStringLiteral("QListView { margin: 8px; }"));
    list_->setIconSize(QSize(24, 24));
    auto* details = new QWidget;
    auto* right = new QVBoxLayout(details);
    caption_->setWordWrap(true);
    caption_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* toggle_row = new QHBoxLayout;
    toggle_row->addWidget(toggle_);
    toggle_row->addStretch();
    right->addWidget(caption_);
    right->addLayout(toggle_row);
    right->addWidget(description_, 1);
    splitter_->addWidget(list_);
    splitter_->addWidget(details);
    splitter_->setStretchFactor(1, 1);
    // Restored only after both panes are added. When nothing has been saved yet the value is
    // empty, the restore does nothing, and the stretch factors decide the layout.
    splitter_->restoreState(settings_.value(state_key).toByteArray());

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    QPushButton* later = bottom_button("UpdateWindow.RemindMeLater", this);
    buttons->addStretch();
    // When a folder to update cannot be written there is no Accept button, so the dialog can only
    // be rejected.
    if (model_.can_install()) {
        QPushButton* accept_button = bottom_button("UpdateWindow.Accept", this);
        accept_button->setDefault(true);
        buttons->addWidget(later);
        buttons->addWidget(accept_button);
        connect(accept_button, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        auto* package_manager = new QLabel(widgets::tr_text("UpdateWindow.UsePackageManager"));
        package_manager->setWordWrap(true);
        // Inserted at index 0, ahead of the stretch and with stretch 1, so the label fills the
        // left of the row and the button stays on the right.
        buttons->insertWidget(0, package_manager, 1);
        buttons->addWidget(later);
    }
    // Remind me later rejects. Both outcomes pass through done, where the layout is saved.
    connect(later, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, &UpdateWindow::show_current);
    connect(toggle_, &QPushButton::clicked, this, [this] { model_.toggle(list_->currentRow()); });
    connect(&model_, &UpdateWindowViewModel::component_list_changed, this, &UpdateWindow::fill_list);
    // A change log that arrives for another row is ignored here; it is read again when that row
    // becomes current.
    connect(&model_, &UpdateWindowViewModel::component_description_changed, this, [this](int index) {
        if (index == list_->currentRow())
            description_->setPlainText(model_.description(index));
    });
    // The first fill selects row 0, or no row when the graph is empty.
    fill_list();
}

void UpdateWindow::fill_list()
{
    // Keeps the selected row across a refill; -1, meaning no selection, becomes 0.
    const int current = std::max(list_->currentRow(), 0);
    // Blocks currentRowChanged during the clear and the refill, so show_current runs once at the
    // end instead of once for each intermediate row.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (int i = 0; i < model_.component_count(); ++i)
        list_->addItem(new QListWidgetItem(model_.icon(i), model_.entry_text(i)));
    // Clamps the row to the last one. For example, row 5 with 3 components becomes row 2; with no
    // components the row is -1 and show_current returns early.
    list_->setCurrentRow(std::min(current, model_.component_count() - 1));
    show_current();
}

void UpdateWindow::show_current()
{
    const int index = list_->currentRow();
    if (index < 0)
        return;
    caption_->setText(model_.caption(index));
    toggle_->setText(model_.toggle_text(index));
    toggle_->setEnabled(model_.can_toggle(index));
    // Asking for the description starts the fetch of this component's change log the first time it
    // is shown.
    description_->setPlainText(model_.description(index));
}

void UpdateWindow::done(int result)
{
    // Saved before QDialog::done, so accepting and rejecting both keep the splitter layout.
    settings_.setValue(state_key, splitter_->saveState());
    QDialog::done(result);
}

} // namespace luma::updater
