// RacksPanel: the left panel of the main window: a search field and an add button over the
// list of racks, with its context menu, clipboard ("application/x-luma-rack-list-xml"),
// drag to reorder and the Edit-menu servers. Main thread. Borrows its view model; owns its
// widgets, item model and proxy.
#pragma once

#include "panel_frame.h"

class QLineEdit;
class QMenu;
class QSortFilterProxyModel;
class QToolButton;
class QTreeView;

namespace luma::widgets {

class EditServers;
class FlashRowDelegate;
class RacksItemModel;
class RacksPanelViewModel;

inline constexpr char rack_list_mime[] = "application/x-luma-rack-list-xml";

class RacksPanel : public PanelFrame {
    Q_OBJECT
public:
    explicit RacksPanel(RacksPanelViewModel& model, QWidget* parent = nullptr);
    ~RacksPanel() override;

    RacksPanelViewModel& model() const { return model_; }
    QLineEdit& search() const { return *search_; }
    QToolButton& add_button() const { return *add_; }
    QTreeView& view() const { return *view_; }
    RacksItemModel& item_model() const { return *items_; }
    QSortFilterProxyModel& proxy() const { return *proxy_; }
    EditServers& edit_servers() const { return *servers_; }
    FlashRowDelegate& delegate() const { return *delegate_; }

    // The selected racks' rows in the full list, in selection order.
    QList<int> selected_rows() const;
    // The context menu as it would open for the current selection.
    QMenu* make_context_menu();

    void add_rack();
    void cut();
    void copy();
    void paste();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focus_row(int index);
    void open_current();

    RacksPanelViewModel& model_;
    QLineEdit* search_;
    QToolButton* add_;
    QTreeView* view_;
    RacksItemModel* items_;
    QSortFilterProxyModel* proxy_;
    EditServers* servers_;
    FlashRowDelegate* delegate_;
};

} // namespace luma::widgets
