// RackPanel: the middle panel of the main window: the always expanded node tree of the
// selected rack, with its context menu (edit, add inside, replace, clipboard), clipboard
// ("application/x-luma-node-list-xml"), drag and drop of nodes, the flash of rows whose
// node handled an event, the rack's event history below the tree while it is on, and the
// Edit-menu servers. Main thread. Borrows its view model;
// owns its widgets, item model and delegate.
#pragma once

#include "panel_frame.h"

#include <QUuid>

class QListView;
class QMenu;
class QStringListModel;
class QToolButton;
class QTreeView;

namespace luma::widgets {

class EditServers;
class FlashRowDelegate;
class RackItemModel;
class RackPanelViewModel;

inline constexpr char node_list_mime[] = "application/x-luma-node-list-xml";

class RackPanel : public PanelFrame {
    Q_OBJECT
public:
    explicit RackPanel(RackPanelViewModel& model, QWidget* parent = nullptr);
    ~RackPanel() override;

    RackPanelViewModel& model() const { return model_; }
    QToolButton& add_button() const { return *add_; }
    QTreeView& view() const { return *view_; }
    QToolButton& history_button() const { return *history_button_; }
    QToolButton& clear_history_button() const { return *clear_history_; }
    QListView& history_view() const { return *history_view_; }
    RackItemModel& item_model() const { return *items_; }
    FlashRowDelegate& delegate() const { return *delegate_; }
    EditServers& edit_servers() const { return *servers_; }

    // The selected nodes in view order.
    QList<QUuid> selected_nodes() const;
    // The context menu for the node hit (null: none), as it would open.
    QMenu* make_context_menu(const QUuid& hit);

    void cut();
    void copy();
    void paste();
    void remove();

private:
    // A menu that embeds the add-node list; choosing a kind closes every open menu and runs
    // chosen with the kind.
    QMenu* add_node_menu(const QString& title, std::function<void(const QString&)> chosen);
    void select(const QUuid& node);
    void open_current();
    void show_history();

    RackPanelViewModel& model_;
    QToolButton* add_;
    QToolButton* history_button_;
    QToolButton* clear_history_;
    QTreeView* view_;
    QListView* history_view_;
    QStringListModel* history_lines_;
    RackItemModel* items_;
    FlashRowDelegate* delegate_;
    EditServers* servers_;
};

} // namespace luma::widgets
