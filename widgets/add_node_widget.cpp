/*
 * Builds the add-node chooser: a search line feeding the view model's filter, a list over
 * AddNodeListModel, a no-matches label and a label describing the current kind. Typing refilters
 * the model, and each rebuild makes the first selectable kind current. Enter, a click or an
 * activation then emits selected with that kind's id. Keyboard focus goes to the search line, and
 * ListKeys passes its Up, Down and Enter keys on to the list.
 */
#include "add_node_widget.h"

#include "add_node_list_model.h"
#include "add_node_widget_view_model.h"
#include "list_keys.h"
#include "no_matches.h"
#include "texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace luma::widgets {

// The view model must exist before list_model_, which binds to it; the header declares the members
// in this same order.
AddNodeWidget::AddNodeWidget(const engine::NodeRegistry& registry, QWidget* parent)
    : QWidget(parent), model_(new AddNodeWidgetViewModel(registry, this)),
      list_model_(new AddNodeListModel(*model_, this)), search_(new QLineEdit(this)),
      list_(new QListView(this))
{
    search_->setStyleSheet(QStringLiteral("QLineEdit { padding: 2px; }"));
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(tr_text("AddNode.Search"));
    list_->setStyleSheet(
        QStringLiteral("QListView::item:selected { background-color: #cce8ff; color: #000; }"));
    list_->setModel(list_model_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(search_);
    layout->addWidget(list_, 1);
    // What the highlighted kind does, so a newcomer need not add it to find out.
    auto* description = new QLabel(this);
    description->setObjectName(QStringLiteral("KindDescription"));
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #444; padding: 2px 4px;"));
    layout->addWidget(description);

    connect(search_, &QLineEdit::textChanged, model_, &AddNodeWidgetViewModel::set_filter_text);
    // Index 1 puts the no-matches label between the search line and the list.
    layout->insertWidget(1, no_matches_label(*search_, *list_model_, this));
    // This is connected after the list model's reset slot, which was connected in that model's
    // constructor, so the new rows already exist when highlight_first runs.
    connect(model_, &AddNodeWidgetViewModel::entries_changed, this, &AddNodeWidget::highlight_first);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, description](const QModelIndex& current) {
                description->setText(current.data(Qt::ToolTipRole).toString());
                if (current.isValid())
                    model_->highlight(size_t(current.row()));
            });
    connect(list_, &QListView::activated, this, &AddNodeWidget::choose);
    // A single click chooses as well as activation. choose ignores headers because their id is
    // empty.
    connect(list_, &QListView::clicked, this, &AddNodeWidget::choose);
    // The filter is parented to this widget, so it lives as long as the list it steers.
    search_->installEventFilter(new ListKeys(*list_, [this] { choose(list_->currentIndex()); }, this));
    setFocusProxy(search_);
}

AddNodeWidget::~AddNodeWidget() = default;

void AddNodeWidget::highlight_first()
{
    // Scans from the top for the first row flagged ItemIsSelectable, skipping headers; when every
    // kind is filtered out, no row is made current.
    for (int row = 0; row < list_model_->rowCount(); ++row) {
        const QModelIndex index = list_model_->index(row);
        if (list_model_->flags(index) & Qt::ItemIsSelectable) {
            list_->setCurrentIndex(index);
            return;
        }
    }
}

void AddNodeWidget::choose(const QModelIndex& index)
{
    // Headers carry an empty id and an invalid index yields an empty variant, so neither emits
    // selected.
    const QString id = index.data(AddNodeListModel::id_role).toString();
    if (!id.isEmpty())
        emit selected(id);
}

} // namespace luma::widgets
