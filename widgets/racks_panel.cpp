/*
 * Builds the racks panel: a search field and an add button above a tree view, which shows
 * RacksItemModel through a case-insensitive QSortFilterProxyModel. Because the proxy filters,
 * every view index is mapped back to a source row before it reaches the view model. Every row the
 * view model names is mapped forward before it is selected or edited, and that mapping fails while
 * the search hides the row. The context menu, the Edit-menu servers and the add button all call
 * the view model. The view model's signals in turn drive focus, row flashing and the panel's
 * enabled state.
 */
#include "racks_panel.h"

#include "clipboard_document.h"
#include "no_matches.h"
#include "edit_servers.h"
#include "flash_row_delegate.h"
#include "racks_item_model.h"
#include "racks_panel_view_model.h"
#include "texts.h"

#include <QLabel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace luma::widgets {

RacksPanel::RacksPanel(RacksPanelViewModel& model, QWidget* parent)
    : PanelFrame(parent), model_(model), search_(new QLineEdit), add_(new QToolButton),
      view_(new QTreeView), items_(new RacksItemModel(model, this)),
      proxy_(new QSortFilterProxyModel(this)), servers_(new EditServers(*view_, rack_list_mime, this)),
      delegate_(new FlashRowDelegate(
          [this](const QModelIndex& index) {
              // The delegate identifies a row by its rack id, the same id rack_triggered passes to
              // flash, so a flash finds its row whatever the filter shows.
              return model_.rack_id(proxy_->mapToSource(index).row());
          },
          this))
{
    setObjectName(QStringLiteral("RacksPanel"));
    set_title(tr_text("RacksPanel.Title"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* row = new QHBoxLayout;
    search_->setPlaceholderText(tr_text("RacksPanel.Search"));
    search_->setClearButtonEnabled(true);
    // Routes the search field's focus events through eventFilter.
    search_->installEventFilter(this);
    add_->setText(QStringLiteral("+"));
    add_->setToolTip(tr_text("Action.Add"));
    row->addWidget(search_, 1);
    row->addWidget(add_);
    layout->addLayout(row);
    layout->addWidget(view_, 1);
    set_content(body);

    proxy_->setSourceModel(items_);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    view_->setModel(proxy_);
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setDragDropMode(QAbstractItemView::InternalMove);
    view_->setDefaultDropAction(Qt::MoveAction);
    // With overwrite off, drops land between rows, which matches canDropMimeData refusing drops
    // onto an item.
    view_->setDragDropOverwriteMode(false);
    // Editing starts only from code, through rename and add_rack calling view_->edit, never from a
    // click or from typing.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setItemDelegate(delegate_);

    // The search text is matched as a plain substring, not as a pattern.
    connect(search_, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
    // Index 1 places the label between the search row and the list.
    layout->insertWidget(1, no_matches_label(*search_, *proxy_, body));
    connect(add_, &QToolButton::clicked, this, &RacksPanel::add_rack);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        make_context_menu()->popup(view_->viewport()->mapToGlobal(at));
    });
    // Every selection change tries to open a rack; open_current ignores any selection that is not
    // a single row.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RacksPanel::open_current);
    connect(&model, &RacksPanelViewModel::focus_rack, this, &RacksPanel::focus_row);
    connect(&model, &RacksPanelViewModel::rack_triggered, this, [this](int index, int trigger_id) {
        // Any trigger_id other than emitted flashes as triggered.
        const auto kind = trigger_id == FlashRowDelegate::emitted ? FlashRowDelegate::emitted
                                                                  : FlashRowDelegate::triggered;
        delegate_->flash(model_.rack_id(index), kind);
    });
    connect(delegate_, &FlashRowDelegate::request_repaint, view_->viewport(),
            qOverload<>(&QWidget::update));
    connect(&model, &RacksPanelViewModel::is_enabled_changed, this,
            [this] { setEnabled(model_.is_enabled()); });
    // is_enabled_changed fires only on a change, so the starting state is set here once.
    setEnabled(model.is_enabled());

    // The Edit-menu actions reach the same handlers as the context menu.
    connect(&servers_->cut, &ActiveAppAction::triggered, this, &RacksPanel::cut);
    connect(&servers_->copy, &ActiveAppAction::triggered, this, &RacksPanel::copy);
    connect(&servers_->paste, &ActiveAppAction::triggered, this, &RacksPanel::paste);
    connect(&servers_->remove, &ActiveAppAction::triggered, this, &RacksPanel::remove);
    connect(&servers_->select_all, &ActiveAppAction::triggered, view_, &QTreeView::selectAll);
}

RacksPanel::~RacksPanel() = default;

bool RacksPanel::eventFilter(QObject* watched, QEvent* event)
{
    // After the focus change: a click would place the cursor over the selection.
    if (watched == search_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, search_, &QLineEdit::selectAll);
    return PanelFrame::eventFilter(watched, event);
}

QList<int> RacksPanel::selected_rows() const
{
    QList<int> rows;
    // selectedRows gives proxy indexes; each one is mapped to its row in the full list.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows << proxy_->mapToSource(index).row();
    return rows;
}

void RacksPanel::focus_row(int index)
{
    // A row hidden by the search maps to an invalid index, and then the selection is left alone.
    const QModelIndex row = proxy_->mapFromSource(items_->index(index));
    if (!row.isValid())
        return;
    view_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect
                                                      | QItemSelectionModel::Rows);
}

void RacksPanel::open_current()
{
    const QList<int> rows = selected_rows();
    if (rows.size() == 1)
        model_.open_rack(rows.front());
}

QMenu* RacksPanel::make_context_menu()
{
    // The menu deletes itself once closed. Its actions capture this rows snapshot, so they act on
    // the racks selected when the menu was built.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<int> rows = selected_rows();
    const bool one = rows.size() == 1;
    const bool some = !rows.isEmpty();
    QAction* enabled = menu->addAction(tr_text("Action.Enabled"));
    enabled->setCheckable(true);
    enabled->setEnabled(one);
    // The check state is set before toggled is connected, so building the menu changes nothing.
    enabled->setChecked(one && model_.rack_is_enabled(rows.front()));
    connect(enabled, &QAction::toggled, this,
            [this, rows](bool on) { model_.set_rack_enabled(rows.front(), on); });
    menu->addSeparator();
    QAction* edit = menu->addAction(tr_text("Action.Edit"), this,
                                    [this, rows] { model_.open_rack(rows.front()); });
    edit->setEnabled(one);
    // The selected rack, which after a Ctrl-click deselect need not be the current row.
    QAction* rename = menu->addAction(tr_text("Action.Rename"), this, [this, rows] {
        const QModelIndex index = proxy_->mapFromSource(items_->index(rows.front()));
        // The current index moves without changing the selection, so the editor opens on the rack
        // the menu was built for.
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view_->edit(index);
    });
    rename->setEnabled(one);
    menu->addAction(tr_text("Action.Add"), this, &RacksPanel::add_rack);
    menu->addSeparator();
    menu->addAction(tr_text("Action.Cut"), QKeySequence::Cut, this, &RacksPanel::cut)->setEnabled(some);
    menu->addAction(tr_text("Action.Copy"), QKeySequence::Copy, this, &RacksPanel::copy)->setEnabled(some);
    // Paste is offered only while the clipboard holds a rack-list document.
    menu->addAction(tr_text("Action.Paste"), QKeySequence::Paste, this, &RacksPanel::paste)
        ->setEnabled(!clipboard_document(rack_list_mime).isEmpty());
    menu->addAction(tr_text("Action.Delete"), QKeySequence::Delete, this, &RacksPanel::remove)
        ->setEnabled(some);
    return menu;
}

void RacksPanel::add_rack()
{
    // -1 means there is no project. Otherwise the row is the new rack's, the last one.
    const int row = model_.add_rack();
    if (row < 0)
        return;
    QModelIndex index = proxy_->mapFromSource(items_->index(row));
    if (!index.isValid()) {
        // The search hides the new rack; the user is about to name it, so show it.
        search_->clear();
        // Clearing the search resets the proxy filter at once, so mapping again finds the row.
        index = proxy_->mapFromSource(items_->index(row));
    }
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                        | QItemSelectionModel::Rows);
    view_->setFocus();
    view_->edit(index);
}

void RacksPanel::cut()
{
    // Cut removes without the node-count question that remove() asks.
    copy();
    model_.remove_racks(selected_rows());
}

void RacksPanel::copy()
{
    put_on_clipboard(rack_list_mime, model_.copy_racks(selected_rows()));
}

void RacksPanel::paste()
{
    const QByteArray document = clipboard_document(rack_list_mime);
    if (document.isEmpty())
        return;
    const QList<int> rows = selected_rows();
    // The racks are inserted after the last selected row in the full list: with rows 2 and 5
    // selected they go in at 6. With nothing selected they are appended.
    const int at = rows.isEmpty() ? model_.rack_count() : *std::max_element(rows.begin(), rows.end()) + 1;
    model_.paste_racks(at, document);
}

void RacksPanel::remove()
{
    const QList<int> rows = selected_rows();
    // Racks with nodes go only when the user says so, once for all of them; undo still
    // brings them back.
    const int nodes = model_.node_count(rows);
    // The question defaults to Cancel, and any answer but Yes keeps the racks.
    if (nodes > 0
        && QMessageBox::question(this, tr_text("DeleteRacks.Caption"),
                                 tr_args("DeleteRacks.Body.%1", {QString::number(nodes)}),
                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
               != QMessageBox::Yes)
        return;
    model_.remove_racks(rows);
}

} // namespace luma::widgets
