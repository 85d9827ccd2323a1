// LumaMainWindow: the program's main window: the three panels side by side in a splitter,
// the File, Edit and Help menus, the title with the modified mark, the status bar, the
// notification-area icon while minimised to it, and the update progress and update windows.
// Main thread. Borrows its view model, which must outlive it; owns its widgets.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QProgressDialog;
class QSplitter;
class QSystemTrayIcon;

namespace luma::widgets {

class MainWindowViewModel;

class LumaMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LumaMainWindow(MainWindowViewModel& model, QWidget* parent = nullptr);
    ~LumaMainWindow() override;

    MainWindowViewModel& model() const { return model_; }
    // Left to right: the racks, rack and node panels. Its state is "MainWindow/State".
    QSplitter& splitter() const { return *splitter_; }
    QAction& save_action() const { return *save_; }
    QAction& save_as_action() const { return *save_as_; }
    QMenu& tray_menu() const { return *tray_menu_; }
    // The notification-area icon while the window is minimised to it.
    QSystemTrayIcon* tray_icon() const { return tray_icon_.get(); }

    // Whether the desktop has a notification area (tests play one).
    std::function<bool()> tray_available;

    // Shows and raises the window again (from the notification area, or for another start).
    void restore_from_tray();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menus();
    void linked_file_changed();
    void update_progress_changed();
    void run_update_window();
    void open_preferences();
    void open_about();

    MainWindowViewModel& model_;
    QSplitter* splitter_;
    QAction* save_ = nullptr;
    QAction* save_as_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_icon_;
    QPointer<QProgressDialog> update_progress_;
};

} // namespace luma::widgets
