/*
 * Builds the main window around a MainWindowViewModel: three panels side by side in a splitter,
 * service indicators in the status bar, and File, Edit and Help menus whose entries call into the
 * view model. It mirrors the view model's state (linked file, modified flag, undo and redo, update
 * progress, update window) through its signals. When minimized, it hides behind a tray icon if the
 * config allows. The view model learns of the window on construction and forgets it on
 * destruction, and closing the window goes through the view model's quit.
 */
#include "main_window.h"

#include "about_window.h"
#include "app_action.h"
#include "main_window_view_model.h"
#include "node_panel.h"
#include "rack_panel.h"
#include "racks_panel.h"
#include "preferences_window.h"
#include "service_indicators.h"
#include "texts.h"

#include "base/config_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSettings>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace luma::widgets {

namespace {

// Adds a translated entry; UnknownKey means no shortcut. The action is the connection's context
// object, so the lambda is dropped together with the action.
QAction* add_entry(QMenu& menu, const char* key, QKeySequence::StandardKey shortcut,
                   std::function<void()> run)
{
    QAction* action = menu.addAction(tr_text(key));
    if (shortcut != QKeySequence::UnknownKey)
        action->setShortcuts(shortcut);
    QObject::connect(action, &QAction::triggered, action, std::move(run));
    return action;
}

} // namespace

// tray_available holds the tray check as a callable, which changeEvent asks on every minimize.
LumaMainWindow::LumaMainWindow(MainWindowViewModel& model, QWidget* parent)
    : QMainWindow(parent), tray_available(&QSystemTrayIcon::isSystemTrayAvailable),
      model_(model), splitter_(new QSplitter(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("LumaMainWindow"));
    // The view model gets this window here and gets null back in the destructor, so the pointer it
    // holds never outlives the window.
    model.set_main_window(this);
    // The splitter takes ownership of each panel.
    splitter_->addWidget(new RacksPanel(model.racks_panel()));
    splitter_->addWidget(new RackPanel(model.rack_panel()));
    splitter_->addWidget(new NodePanel(model.node_panel()));
    // Initial widths in pixels for the three panels; the splitter scales them to the space it
    // actually has.
    splitter_->setSizes({250, 400, 350});
    setCentralWidget(splitter_);
    auto* indicators = new ServiceIndicators;
    statusBar()->addPermanentWidget(indicators);
    // The plugin id is written to the settings before open_preferences runs, so the value is
    // already stored when the window is built.
    connect(indicators, &ServiceIndicators::preferences_requested, this, [this](const QString& plugin_id) {
        model_.settings().setValue(QStringLiteral("PreferencesWindow/OpenPanel"), plugin_id);
        open_preferences();
    });
    // About two thirds of the screen at first; App restores the size the user left.
    if (const QScreen* shown_on = screen())
        resize(shown_on->availableSize() * 2 / 3);
    else
        resize(1000, 640);
    // Must run before the connections and calls below, which use undo_, redo_, save_ and save_as_.
    build_menus();

    connect(&model, &MainWindowViewModel::linked_project_file_changed, this,
            &LumaMainWindow::linked_file_changed);
    connect(&model, &MainWindowViewModel::is_project_modified_changed, this,
            [this] { setWindowModified(model_.is_project_modified()); });
    connect(&model, &MainWindowViewModel::can_undo_redo_changed, this, [this] {
        undo_->setEnabled(model_.can_undo());
        redo_->setEnabled(model_.can_redo());
    });
    connect(&model, &MainWindowViewModel::is_showing_update_progress_changed, this,
            &LumaMainWindow::update_progress_changed);
    // Run after the view model's signal has returned: the dialog's loop must not nest
    // inside the update manager's state change.
    connect(&model, &MainWindowViewModel::update_window_changed, this,
            &LumaMainWindow::run_update_window, Qt::QueuedConnection);
    // The signals fire only on changes, so the present state is applied once by hand.
    linked_file_changed();
    setWindowModified(model.is_project_modified());
    undo_->setEnabled(model.can_undo());
    redo_->setEnabled(model.can_redo());
}

LumaMainWindow::~LumaMainWindow()
{
    model_.set_main_window(nullptr);
}

void LumaMainWindow::build_menus()
{
    // The lambdas capture the view model by reference, so it must outlive the menus.
    MainWindowViewModel& model = model_;
    QMenu* file = menuBar()->addMenu(tr_text("Menu.File"));
    add_entry(*file, "Menu.File.New", QKeySequence::New, [&model] { model.new_project(); });
    add_entry(*file, "Menu.File.Open", QKeySequence::Open, [&model] { model.open_project(); });
    save_ = add_entry(*file, "Menu.File.Save", QKeySequence::UnknownKey, [&model] { model.save(); });
    save_as_ = add_entry(*file, "Menu.File.SaveAs", QKeySequence::UnknownKey,
                         [&model] { model.save_as(); });
    file->addSeparator();
    add_entry(*file, "Menu.File.Preferences", QKeySequence::Preferences,
              [this] { open_preferences(); });
    // QuitRole lets the platform move the entry, as on macOS into the application menu.
    add_entry(*file, "Menu.File.Quit", QKeySequence::Quit, [&model] { model.quit(); })
        ->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(tr_text("Menu.Edit"));
    undo_ = add_entry(*edit, "Menu.Edit.Undo", QKeySequence::Undo, [&model] { model.undo(); });
    redo_ = add_entry(*edit, "Menu.Edit.Redo", QKeySequence::Redo, [&model] { model.redo(); });
    edit->addSeparator();
    AppActions& actions = app_actions();
    const auto add_app_action = [edit](const char* key, QKeySequence::StandardKey shortcut,
                                       AppAction& action) {
        // The entry's own slot does nothing; bind connects its triggered signal to the AppAction,
        // which forwards it to whichever server is enabled.
        action.bind(*add_entry(*edit, key, shortcut, [] {}));
    };
    add_app_action("Menu.Edit.Cut", QKeySequence::Cut, actions.cut);
    add_app_action("Menu.Edit.Copy", QKeySequence::Copy, actions.copy);
    add_app_action("Menu.Edit.Paste", QKeySequence::Paste, actions.paste);
    add_app_action("Menu.Edit.Delete", QKeySequence::Delete, actions.remove);
    edit->addSeparator();
    add_app_action("Menu.Edit.SelectAll", QKeySequence::SelectAll, actions.select_all);

    QMenu* help = menuBar()->addMenu(tr_text("Menu.Help"));
    add_entry(*help, "Menu.Help.CurrentLogFile", QKeySequence::UnknownKey,
              [&model] { model.open_log_file(); });
    add_entry(*help, "Menu.Help.OpenLogDirectory", QKeySequence::UnknownKey,
              [&model] { model.open_log_folder(); });
    help->addSeparator();
    add_entry(*help, "Menu.Help.InstallPlugin", QKeySequence::UnknownKey,
              [&model] { model.ask_to_install_plugin(); });
    add_entry(*help, "Menu.Help.CheckForUpdates", QKeySequence::UnknownKey,
              [&model] { model.check_for_updates(); });
    add_entry(*help, "Menu.Help.About", QKeySequence::HelpContents, [this] { open_about(); });

    tray_menu_ = new QMenu(this);
    // The first tray entry is a disabled caption carrying the version.
    tray_menu_->addAction(tr_args("MainWindow.Tray.Caption.%1", {QStringLiteral(LUMA_VERSION)}))->setEnabled(false);
    tray_menu_->addSeparator();
    connect(tray_menu_->addAction(tr_text("MainWindow.Tray.Open")), &QAction::triggered, this,
            &LumaMainWindow::restore_from_tray);
    QAction* quit = tray_menu_->addAction(tr_text("MainWindow.Tray.Quit"));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [&model] { model.quit(); });
}

void LumaMainWindow::linked_file_changed()
{
    // An empty path means the project has no file yet.
    const QString& linked = model_.linked_project_file();
    const QString name = linked.isEmpty() ? tr_text("MainWindow.UnnamedProjectTitle")
                                          : QFileInfo(linked).fileName();
    // "[*]" is where the modified mark goes.
    setWindowTitle(tr_args("MainWindow.Title.%1.%2",
                           {name + QStringLiteral("[*]"), QStringLiteral("Lumawell " LUMA_VERSION)}));
    // A project without a file has no Save: its Save shortcut saves as.
    const bool has_file = !linked.isEmpty();
    save_->setEnabled(has_file);
    // The two entries swap keys together, so no sequence is bound twice: with a file, Save and
    // SaveAs each have their own key; without one, Save as takes the Save key.
    save_->setShortcuts(has_file ? QKeySequence::Save : QKeySequence::UnknownKey);
    save_as_->setShortcuts(has_file ? QKeySequence::SaveAs : QKeySequence::Save);
}

void LumaMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only window-state changes matter here.
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (!isMinimized()) {
        // Any state other than minimized, including a restore from the tray, removes the icon.
        tray_icon_.reset();
        return;
    }
    // Without the setting or without a system tray, minimizing leaves an ordinary minimized
    // window.
    if (!base::ConfigManager::instance().minimize_to_tray || !tray_available())
        return;
    tray_icon_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    tray_icon_->setToolTip(tr_text("MainWindow.Tray.Tooltip"));
    // tray_menu_ belongs to the window, so the icon only borrows it and the menu survives each
    // reset of the icon.
    tray_icon_->setContextMenu(tray_menu_);
    connect(tray_icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    restore_from_tray();
            });
    tray_icon_->show();
    // Hiding inside the state change would confuse the window manager; do it next pass.
    QTimer::singleShot(0, this, [this] {
        // Skips hiding if the window was restored, and the icon reset, before the timer ran.
        if (tray_icon_)
            hide();
    });
}

void LumaMainWindow::restore_from_tray()
{
    show();
    // Clears only the minimized bit, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void LumaMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window quits the program, asking first; once quitting, it asks no more.
    if (!model_.is_quitting())
        model_.quit();
    // The close is accepted only once quitting has started, so a quit the user cancels keeps the
    // window open.
    event->setAccepted(model_.is_quitting());
}

void LumaMainWindow::update_progress_changed()
{
    if (!model_.is_showing_update_progress()) {
        // Possibly inside the dialog's own cancel signal: it goes once that has returned.
        if (update_progress_) {
            update_progress_->hide();
            update_progress_->deleteLater();
        }
        // Cleared in both branches, so the next check for updates builds a fresh dialog.
        update_progress_ = nullptr;
        return;
    }
    // A range of 0 to 0 shows a busy indicator; minimum duration 0 shows it at once, and non-modal
    // keeps the main window usable.
    update_progress_ = new QProgressDialog(tr_text("CheckingForUpdates.Caption"),
                                           tr_text("CheckingForUpdates.Cancel"), 0, 0, this);
    update_progress_->setWindowModality(Qt::NonModal);
    update_progress_->setMinimumDuration(0);
    connect(update_progress_, &QProgressDialog::canceled, this,
            [this] { model_.cancel_update_progress(); });
    update_progress_->show();
}

void LumaMainWindow::run_update_window()
{
    QDialog* window = model_.update_window();
    // The view model may report no window, in which case nothing runs.
    if (!window)
        return;
    QSettings& settings = model_.settings();
    window->restoreGeometry(settings.value(QStringLiteral("UpdateWindow/Geometry")).toByteArray());
    // exec runs a nested loop until the dialog closes; the geometry is saved afterwards whatever
    // the result.
    const int result = window->exec();
    settings.setValue(QStringLiteral("UpdateWindow/Geometry"), window->saveGeometry());
    model_.update_window_finished(result);
}

void LumaMainWindow::open_preferences()
{
    run_preferences_window(model_.plugins(), model_.settings(), this);
}

void LumaMainWindow::open_about()
{
    // Made on the stack and run modally, so it is destroyed as soon as exec returns.
    AboutWindow about(this);
    about.exec();
}

} // namespace luma::widgets
