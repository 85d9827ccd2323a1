// NodePanelViewModel: the selected node (or none) for the node panel: its title and its
// settings page. Main thread. Borrows the project manager.
// Signals: is_enabled_changed when a node came or went; title_changed when the title may
// have changed (another node, or the node's instance name); config_panel_changed when the
// page to show changed.
#pragma once

#include "lui/page_view.h"

#include <QObject>
#include <QUuid>

namespace luma::engine {
class NodeManager;
class ProjectManager;
} // namespace luma::engine

namespace luma::widgets {

class NodePanelViewModel : public QObject {
    Q_OBJECT
public:
    explicit NodePanelViewModel(QObject* parent = nullptr);

    void set_project(engine::ProjectManager* manager);
    void set_node(const QUuid& node);
    const QUuid& node() const { return node_; }
    bool is_enabled() const { return !node_.isNull(); }
    QString title() const;
    // The node's settings page; null without a node or an instance. The page owns it; its
    // widgets exist while the node is selected.
    QWidget* config_panel() const { return page_.widget(); }

signals:
    void is_enabled_changed();
    void title_changed();
    void config_panel_changed();

private:
    engine::NodeManager* node_manager() const;

    engine::ProjectManager* manager_ = nullptr;
    QUuid node_;
    QMetaObject::Connection name_connection_;
    lui::PageView page_;
};

} // namespace luma::widgets
