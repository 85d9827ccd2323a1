// AddNodeWidget: a search line over the list of node kinds, for the rack panel's "add" and
// "replace" menus. Main thread. Owns its view model and widgets.
// Signal: selected(node_id) when the user chose a kind (Enter, double-click, or a click).
#pragma once

#include <QWidget>

class QLineEdit;
class QListView;

namespace luma::engine {
class NodeRegistry;
}

namespace luma::widgets {

class AddNodeListModel;
class AddNodeWidgetViewModel;

class AddNodeWidget : public QWidget {
    Q_OBJECT
public:
    explicit AddNodeWidget(const engine::NodeRegistry& registry, QWidget* parent = nullptr);
    ~AddNodeWidget() override;

    AddNodeWidgetViewModel& model() const { return *model_; }
    QLineEdit& search() const { return *search_; }
    QListView& list() const { return *list_; }

signals:
    void selected(const QString& node_id);

private:
    void choose(const QModelIndex& index);
    // Makes the first kind current, so that Enter takes it at once.
    void highlight_first();

    AddNodeWidgetViewModel* model_;
    AddNodeListModel* list_model_;
    QLineEdit* search_;
    QListView* list_;
};

} // namespace luma::widgets
