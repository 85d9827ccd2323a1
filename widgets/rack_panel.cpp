/*
 * Builds the rack panel inside PanelFrame: an add-node button and history buttons above a vertical
 * splitter of the node tree and the event history list. The tree shows a RackItemModel over the
 * view model, paints through a flashing-row delegate, and turns selection, context-menu and
 * edit-action choices into RackPanelViewModel calls. View model signals flow back to update the
 * title, enabled state, history and selection. Selected nodes are taken in on-screen order, and
 * the last one anchors additions and pastes.
 */
#include "rack_panel.h"

#include "add_node_widget.h"
#include "clipboard_document.h"
#include "edit_servers.h"
#include "flash_row_delegate.h"
#include "rack_item_model.h"
#include "rack_panel_view_model.h"
#include "texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStringListModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace luma::widgets {

RackPanel::RackPanel(RackPanelViewModel& model, QWidget* parent)
    : PanelFrame(parent), model_(model), add_(new QToolButton), history_button_(new QToolButton),
      clear_history_(new QToolButton), view_(new QTreeView), history_view_(new QListView),
      history_lines_(new QStringListModel(this)),
      items_(new RackItemModel(model, this)),
      delegate_(new FlashRowDelegate([this](const QModelIndex& index) { return items_->node_at(index); }, this)),
      servers_(new EditServers(*view_, node_list_mime, this))
{
    setObjectName(QStringLiteral("RackPanel"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    add_->setText(tr_text("Action.AddNode"));
    add_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    add_->setPopupMode(QToolButton::InstantPopup);
    // Room for the menu arrow beside the text rather than over it.
    add_->setStyleSheet(QStringLiteral("QToolButton { padding-right: 14px; }"));
    add_->setMenu(add_node_menu(tr_text("Action.AddNode"), [this](const QString& kind) {
        // After the last selected node, where the user is working; else at the end.
        const QList<QUuid> nodes = selected_nodes();
        // add_node_after anchors on nodes.back(), the lowest selected row, because selected_nodes
        // sorts top to bottom; the new node is then selected.
        select(nodes.isEmpty() ? model_.add_node({}, kind) : model_.add_node_after(nodes.back(), kind));
    }));
    history_button_->setText(tr_text("RackPanel.History"));
    history_button_->setToolTip(tr_text("RackPanel.History.Tip"));
    history_button_->setCheckable(true);
    clear_history_->setText(tr_text("RackPanel.History.Clear"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addStretch(1);
    buttons->addWidget(clear_history_);
    buttons->addWidget(history_button_);
    layout->addLayout(buttons);
    auto* split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    split->addWidget(view_);
    split->addWidget(history_view_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    // The body becomes the frame's content, so content() later refers to it for enabling.
    set_content(body);

    history_view_->setModel(history_lines_);
    history_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Long lines wrap rather than lose their end, where the event's values are.
    history_view_->setWordWrap(true);
    history_view_->setTextElideMode(Qt::ElideNone);
    history_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    history_view_->setResizeMode(QListView::Adjust);
    // The toggle goes to the model, and history_toggled comes back to show_history, which sets the
    // button under a QSignalBlocker so the round trip does not repeat.
    connect(history_button_, &QToolButton::toggled, &model, &RackPanelViewModel::set_history_on);
    connect(clear_history_, &QToolButton::clicked, &model, &RackPanelViewModel::clear_history);
    connect(&model, &RackPanelViewModel::history_toggled, this, &RackPanel::show_history);
    connect(&model, &RackPanelViewModel::history_changed, this, [this] {
        // Follow new entries while the user is at the bottom; stay put while they read.
        const QScrollBar* bar = history_view_->verticalScrollBar();
        // Measured before the new lines are set, while the bar still shows where the user was.
        const bool following = bar->value() == bar->maximum();
        QStringList lines = model_.history_lines();
        if (lines.isEmpty())
            lines << tr_text("RackPanel.History.Empty");
        history_lines_->setStringList(lines);
        if (following)
            history_view_->scrollToBottom();
    });
    // Applies the model's current history state, since history_toggled has not fired yet.
    show_history();

    view_->setModel(items_);
    view_->setHeaderHidden(true);
    // Branches cannot be collapsed, and expandAll below reopens them after each reset, insert and
    // move, so new branches show open.
    view_->setItemsExpandable(false);
    // Top-level nodes with children show their arrow as nested ones do.
    view_->setRootIsDecorated(true);
    view_->setIndentation(20);
    view_->setUniformRowHeights(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // InternalMove with MoveAction matches RackItemModel, which accepts only moves of its own mime
    // type.
    view_->setDragDropMode(QAbstractItemView::InternalMove);
    view_->setDefaultDropAction(Qt::MoveAction);
    view_->setDragDropOverwriteMode(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setItemDelegate(delegate_);

    connect(items_, &QAbstractItemModel::modelReset, view_, &QTreeView::expandAll);
    connect(items_, &QAbstractItemModel::rowsInserted, view_, &QTreeView::expandAll);
    connect(items_, &QAbstractItemModel::rowsMoved, view_, &QTreeView::expandAll);
    // The delegate drives its flash animation by asking for viewport repaints.
    connect(delegate_, &FlashRowDelegate::request_repaint, view_->viewport(),
            qOverload<>(&QWidget::update));
    connect(&model, &RackPanelViewModel::node_triggered, this,
            [this](const QUuid& node) { delegate_->flash(node, FlashRowDelegate::triggered); });
    connect(&model, &RackPanelViewModel::node_emitted, this,
            [this](const QUuid& node) { delegate_->flash(node, FlashRowDelegate::emitted); });
    connect(&model, &RackPanelViewModel::title_changed, this, [this] { set_title(model_.title()); });
    connect(&model, &RackPanelViewModel::is_enabled_changed, this,
            [this] { content()->setEnabled(model_.is_enabled()); });
    connect(&model, &RackPanelViewModel::focus_node, this, &RackPanel::select);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex hit = view_->indexAt(at);
        // A right-click on a row outside the selection acts on that row alone.
        if (hit.isValid() && !view_->selectionModel()->isSelected(hit))
            select(items_->node_at(hit));
        // On empty space, hit is null; Edit is then off and Add inside passes a null parent, the
        // same call the Add button makes with no selection.
        make_context_menu(items_->node_at(hit))->popup(view_->viewport()->mapToGlobal(at));
    });
    // Every selection change goes to open_current, which opens a node only when exactly one is
    // selected.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RackPanel::open_current);
    set_title(model.title());
    // Set once here; is_enabled_changed keeps it current afterwards.
    body->setEnabled(model.is_enabled());

    connect(&servers_->cut, &ActiveAppAction::triggered, this, &RackPanel::cut);
    connect(&servers_->copy, &ActiveAppAction::triggered, this, &RackPanel::copy);
    connect(&servers_->paste, &ActiveAppAction::triggered, this, &RackPanel::paste);
    connect(&servers_->remove, &ActiveAppAction::triggered, this, &RackPanel::remove);
    connect(&servers_->select_all, &ActiveAppAction::triggered, view_, &QTreeView::selectAll);
}

RackPanel::~RackPanel() = default;

QList<QUuid> RackPanel::selected_nodes() const
{
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    auto above = [this](const QModelIndex& a, const QModelIndex& b) {
        // Sorts by on-screen top, so nodes come in view order across levels, with a parent above
        // its children.
        return view_->visualRect(a).top() < view_->visualRect(b).top();
    };
    std::sort(rows.begin(), rows.end(), above);
    QList<QUuid> nodes;
    for (const QModelIndex& index : rows)
        nodes << items_->node_at(index);
    return nodes;
}

void RackPanel::select(const QUuid& node)
{
    const QModelIndex index = items_->index_of(node);
    if (!index.isValid())
        return;
    // ClearAndSelect with Rows replaces the selection and makes the row current, which reaches
    // open_current through selectionChanged.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                        | QItemSelectionModel::Rows);
}

void RackPanel::show_history()
{
    const bool on = model_.history_on();
    // Blocks toggled so that setting the check does not call set_history_on again.
    const QSignalBlocker quiet(history_button_);
    history_button_->setChecked(on);
    clear_history_->setVisible(on);
    history_view_->setVisible(on);
}

void RackPanel::open_current()
{
    const QList<QUuid> nodes = selected_nodes();
    // Multiple or no selected nodes leave the open node as it was.
    if (nodes.size() == 1)
        model_.open_node(nodes.front());
}

QMenu* RackPanel::add_node_menu(const QString& title, std::function<void(const QString&)> chosen)
{
    auto* menu = new QMenu(title, this);
    // The AddNodeWidget sits inside the menu through a QWidgetAction, so the menu shows a
    // searchable list instead of plain actions.
    auto* embed = new QWidgetAction(menu);
    auto* list = new AddNodeWidget(model_.registry(), menu);
    list->setMinimumSize(260, 320);
    embed->setDefaultWidget(list);
    menu->addAction(embed);
    // Each opening starts with an empty, focused search, so typing filters at once.
    connect(menu, &QMenu::aboutToShow, list, [list] {
        list->search().clear();
        list->search().setFocus();
    });
    connect(list, &AddNodeWidget::selected, this, [chosen = std::move(chosen)](const QString& kind) {
        // Close the whole menu chain first: the change may reset the tree under it.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Repeats until no popup is left, closing a submenu and then its parent, for example Add
        // inside and then the context menu, before chosen changes the tree.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        chosen(kind);
    });
    return menu;
}

QMenu* RackPanel::make_context_menu(const QUuid& hit)
{
    auto* menu = new QMenu(this);
    // The context menu deletes itself on close; its submenus are reparented to it below and go
    // with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool some = !selected_nodes().isEmpty();
    menu->addAction(tr_text("Action.Edit"), this, [this, hit] { model_.open_node(hit); })
        ->setEnabled(!hit.isNull());
    QMenu* inside = add_node_menu(tr_text("Action.AddInside"), [this, hit](const QString& kind) {
        select(model_.add_node(hit, kind));
    });
    // add_node_menu parents the submenu to the panel; reparenting it with its own window flags
    // keeps it a popup and ties its lifetime to this menu.
    inside->setParent(menu, inside->windowFlags());
    menu->addMenu(inside)->setEnabled(model_.is_enabled());
    QMenu* replace = add_node_menu(tr_text("Action.Replace"), [this, hit](const QString& kind) {
        select(model_.replace_node(hit, kind));
    });
    replace->setParent(menu, replace->windowFlags());
    // Replace needs both a hit row and a selection; a hit row outside the selection was already
    // selected on its own.
    menu->addMenu(replace)->setEnabled(some && !hit.isNull());
    menu->addSeparator();
    menu->addAction(tr_text("Action.Cut"), QKeySequence::Cut, this, &RackPanel::cut)->setEnabled(some);
    menu->addAction(tr_text("Action.Copy"), QKeySequence::Copy, this, &RackPanel::copy)->setEnabled(some);
    menu->addAction(tr_text("Action.Paste"), QKeySequence::Paste, this, &RackPanel::paste)
        ->setEnabled(model_.is_enabled() && !clipboard_document(node_list_mime).isEmpty());
    menu->addAction(tr_text("Action.Delete"), QKeySequence::Delete, this, &RackPanel::remove)
        ->setEnabled(some);
    return menu;
}

void RackPanel::cut()
{
    // Copy runs before remove, so the clipboard gets the nodes while they still exist.
    copy();
    remove();
}

void RackPanel::copy()
{
    // Nodes are copied in on-screen order.
    put_on_clipboard(node_list_mime, model_.copy_nodes(selected_nodes()));
}

void RackPanel::paste()
{
    const QByteArray document = clipboard_document(node_list_mime);
    if (document.isEmpty())
        return;
    const QList<QUuid> nodes = selected_nodes();
    // Pastes after the lowest selected node, or with a null anchor when nothing is selected.
    model_.paste_nodes(nodes.isEmpty() ? QUuid() : nodes.back(), document);
}

void RackPanel::remove()
{
    // An empty selection is passed on as an empty list.
    model_.remove_nodes(selected_nodes());
}

} // namespace luma::widgets
