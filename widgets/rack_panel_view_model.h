// RackPanelViewModel: the node tree of the selected rack (or none) for the rack panel, and
// every edit of it as one command. Main thread. Borrows the command manager, the node
// registry and the project manager; owns one RackPanelNodeViewModel per row and one for the
// rack's top level (the null id).
// Signals (in this order): node_opened(node) when the user opened a node;
// is_enabled_changed when a rack came or went; title_changed; focus_node(node) when the panel
// should select that row; before_reset/reset around a change of rack; node_name_changed,
// node_decoration_changed, node_triggered and node_emitted(node) relayed from the rows;
// before_node_child_added(parent, index)/node_child_added,
// before_node_child_moved(src_parent, src_index, dest_parent, dest_index)/node_child_moved and
// before_node_child_removed(parent, index)/node_child_removed around changes of the tree
// (a move between two lists comes as one move, so the view keeps the row and its selection);
// history_toggled when the shown rack's event history was switched on or off (or another
// rack is shown); history_changed, at most every history_delay_ms, when it has new entries.
#pragma once

#include <QByteArray>
#include <QTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <memory>
#include <utility>

namespace luma::engine {
class CommandManager;
class NodeManager;
class NodeRegistry;
class ProjectManager;
class RackManager;
struct NodeDefinition;
} // namespace luma::engine

namespace luma::widgets {

class RackPanelNodeViewModel;

class RackPanelViewModel : public QObject {
    Q_OBJECT
public:
    RackPanelViewModel(engine::CommandManager& commands, const engine::NodeRegistry& registry,
                       QObject* parent = nullptr);
    ~RackPanelViewModel() override;

    // Shows no rack until set_rack.
    void set_project(engine::ProjectManager* manager);
    const engine::NodeRegistry& registry() const { return registry_; }
    void set_rack(const QUuid& rack);
    const QUuid& rack() const { return rack_; }
    bool is_enabled() const { return !rack_.isNull(); }
    QString title() const;

    // The row of a node (the null id: the rack's top level); null when it is not shown.
    RackPanelNodeViewModel* row(const QUuid& node) const { return rows_.value(node); }
    int child_count(const QUuid& parent) const;
    QUuid child_id(const QUuid& parent, int index) const;
    // The node's place: its parent (null at the top level) and its index there; -1 when
    // the node is not in the tree.
    std::pair<QUuid, int> place_of(const QUuid& node) const;
    // The text and kind of a row; a node whose kind is not registered says so.
    QString node_text(const QUuid& node) const;
    std::shared_ptr<const engine::NodeDefinition> node_definition(const QUuid& node) const;

    // A node of kind as the last child of parent; its id.
    QUuid add_node(const QUuid& parent, const QString& kind);
    // A node of kind right after sibling, under sibling's parent; its id.
    QUuid add_node_after(const QUuid& sibling, const QString& kind);
    // A node of kind in node's place, taking over its children; its id.
    QUuid replace_node(const QUuid& node, const QString& kind);
    // Removes the nodes with their subtrees; listed descendants go with their ancestors.
    void remove_nodes(const QList<QUuid>& nodes);
    // The nodes with their subtrees as a node-list document, in the given order.
    QByteArray copy_nodes(const QList<QUuid>& nodes) const;
    // Appends the nodes of a node-list document to target's children (null: the top
    // level); false when the document holds none.
    bool paste_nodes(const QUuid& target, const QByteArray& document);
    // Moves the rows (parent, index; view order) under dest_parent from dest_index on.
    void move_nodes(const QList<std::pair<QUuid, int>>& rows, const QUuid& dest_parent,
                    int dest_index);
    void open_node(const QUuid& node);
    void focus(const QUuid& node);

    // The shown rack's event history: whether it is on, switching it, and its entries as
    // lines a user can read, oldest first.
    bool history_on() const;
    void set_history_on(bool on);
    QStringList history_lines() const;
    void clear_history();
    static constexpr int history_delay_ms = 100;

signals:
    void node_opened(const QUuid& node);
    void is_enabled_changed();
    void title_changed();
    void focus_node(const QUuid& node);
    void before_reset();
    void reset();
    void node_name_changed(const QUuid& node);
    void node_decoration_changed(const QUuid& node);
    void node_triggered(const QUuid& node);
    void node_emitted(const QUuid& node);
    void before_node_child_added(const QUuid& parent, int index);
    void node_child_added();
    void before_node_child_moved(const QUuid& src_parent, int src_index, const QUuid& dest_parent,
                                 int dest_index);
    void node_child_moved();
    void before_node_child_removed(const QUuid& parent, int index);
    void node_child_removed();
    void history_toggled();
    void history_changed();

private:
    void clear_rows();
    void add_rows(const QUuid& top, const QUuid& parent);
    void drop_rows(const QUuid& top);
    void watch_row(RackPanelNodeViewModel& row);
    void watch_moves(RackPanelNodeViewModel& row);
    void watch_history();
    engine::RackManager* shown_rack_manager() const;

    engine::CommandManager& commands_;
    const engine::NodeRegistry& registry_;
    engine::ProjectManager* manager_ = nullptr;
    QUuid rack_;
    QList<QMetaObject::Connection> rack_connections_;
    QHash<QUuid, RackPanelNodeViewModel*> rows_;
    // The node moving between two lists, from the source's announcement to the arrival.
    QUuid external_move_;
    QList<QMetaObject::Connection> history_connections_;
    QTimer history_delay_;
};

} // namespace luma::widgets
