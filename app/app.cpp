/*
 * App builds the running program around one settings file. The initialisers create the undo
 * history, the update manager, the session and the remote server, and the body then makes the view
 * model and the window over them, reopens the last project and restores the window. Every project
 * change goes through set_project, which swaps the session's project and keeps the view model and
 * the remote server pointed at it. Rack and node selections are written to the settings as they
 * change, but only for a project linked to a file.
 */
#include "app.h"

#include "session_end.h"

#include "base/config_manager.h"
#include "base/logging.h"
#include "base/project_save.h"
#include "base/quit_signals.h"
#include "base/remote_preferences.h"
#include "base/session.h"
#include "engine/command_manager.h"
#include "engine/project_manager.h"
#include "model/project.h"
#include "pluginhost/app_paths.h"
#include "project/project_file.h"
#include "remote/server.h"
#include "updater/handoff.h"
#include "updater/update_manager.h"
#include "widgets/main_window.h"
#include "widgets/main_window_view_model.h"
#include "widgets/plugin_message_box.h"
#include "widgets/texts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

namespace luma::app {

namespace {

using widgets::tr_args;
using widgets::tr_text;

// What the user is told about a file that did not open.
QString failure_text(const base::LoadedProject& loaded)
{
    // cannot_open carries the system's error text and the two format results have texts of their
    // own; any other result is reported as an invalid project.
    switch (loaded.result) {
    case base::LoadedProject::cannot_open:
        return tr_args("OpenProject.ErrorBody.%1", {loaded.error});
    case project::read_too_old:
        return tr_text("OpenProject.ErrorBody.TooOld");
    case project::read_too_new:
        return tr_text("OpenProject.ErrorBody.TooNew");
    default:
        return tr_text("OpenProject.ErrorBody.InvalidProject");
    }
}

// A missing or unparsable value turns into the null QUuid, which is what select_rack_and_node then
// receives.
QUuid stored_id(const QSettings& settings, const char* key)
{
    return QUuid::fromString(settings.value(QLatin1String(key)).toString());
}

// Every running loop, nested ones included: nothing after this waits for an answer.
void end_event_loops()
{
    // The view model's quit_application calls this, and since setQuitOnLastWindowClosed(false)
    // keeps window closing from ending anything, the loop ends with code 0 here.
    QCoreApplication::exit(0);
}

} // namespace

// The initialiser list relies on member declaration order: settings_ exists before updates_ reads
// it, and commands_ exists before session_ is given it. view_model_ and window_ are made in the
// body because they need all the others.
App::App(engine::NodeRegistry& registry, const pluginhost::PluginList& plugins,
         const QString& settings_path, QObject* parent)
    : QObject(parent), settings_(settings_path, QSettings::IniFormat),
      commands_(std::make_unique<engine::CommandManager>()),
      updates_(std::make_unique<updater::UpdateManager>(plugins, settings_)),
      session_(std::make_unique<base::Session>(registry, *commands_)),
      remote_(std::make_unique<remote::Server>())
{
    setObjectName(QStringLiteral("App"));
    // The server follows the preferences before any project exists; set_project later gives it the
    // session's project manager.
    start_remote();
    view_model_ = std::make_unique<widgets::MainWindowViewModel>(*commands_, plugins, registry,
                                                                 *updates_, settings_);
    window_ = std::make_unique<widgets::LumaMainWindow>(*view_model_);
    view_model_->quit_application = end_event_loops;
    QApplication::setQuitOnLastWindowClosed(false);
    // Filtering the application object itself is what lets eventFilter see the QEvent::Quit sent
    // to it.
    QCoreApplication::instance()->installEventFilter(this);
    connect(&base::TerminationSignals::instance(), &base::TerminationSignals::received, this,
            [this] { view_model_->end_without_asking(); });
    // The presenter captures this and uses window_, so the destructor clears it before the window
    // goes.
    pluginhost::set_message_presenter([this](const pluginhost::PluginMessage& message) {
        return widgets::show_plugin_message(window_.get(), message);
    });
    // This runs after window_ exists because it may show modal boxes parented to it, and before
    // the geometry is restored.
    reopen_last_project();
    window_->restoreGeometry(settings_.value(QStringLiteral("MainWindow/Geometry")).toByteArray());
    window_->splitter().restoreState(settings_.value(QStringLiteral("MainWindow/State")).toByteArray());

    // Once the loop runs, so that the first paint does not wait for it: first what the last
    // update hand-off left, then the background check.
    QTimer::singleShot(0, this, [this] {
        // clean_up_handoff returns a status line for what the last update hand-off left, or an
        // empty string when there is nothing to report.
        if (const QString update = updater::clean_up_handoff(pluginhost::data_dir()); !update.isEmpty())
            window_->statusBar()->showMessage(update);
        // The background check starts only when the preference allows it and the update manager is
        // idle, so an update already under way is not restarted.
        if (base::ConfigManager::instance().check_for_updates
            && updates_->state() == widgets::UpdateManager::idle)
            updates_->check(widgets::UpdateManager::checking_in_background);
    });
    // Through on_session_end this is connected only when a QGuiApplication runs.
    on_session_end(this, [this](SessionEndRequest& request) { commit_data(request); });
    connect(view_model_.get(), &widgets::MainWindowViewModel::request_new_project, this,
            &App::new_project);
    connect(view_model_.get(), &widgets::MainWindowViewModel::request_load_project, this,
            &App::open_project);
    connect(view_model_.get(), &widgets::MainWindowViewModel::linked_project_file_changed, this,
            [this] {
                // The path is stored even when it is empty, so an unsaved new project clears the
                // remembered file.
                settings_.setValue(QStringLiteral("LastOpenPath"),
                                   view_model_->linked_project_file());
                // A project saved under a new name keeps what is open in it; a project
                // being opened has no selection yet and keeps the remembered one.
                if (!view_model_->selected_rack().isNull()) {
                    remember_selection("LastOpenRack", view_model_->selected_rack());
                    remember_selection("LastOpenNode", view_model_->selected_node());
                }
            });
    // Each change is saved at once, so the next start selects the same rack and node;
    // remember_selection drops the key instead when the project is unlinked or the id is null.
    connect(view_model_.get(), &widgets::MainWindowViewModel::selected_rack_changed, this,
            [this](const QUuid& rack) { remember_selection("LastOpenRack", rack); });
    connect(view_model_.get(), &widgets::MainWindowViewModel::selected_node_changed, this,
            [this](const QUuid& node) { remember_selection("LastOpenNode", node); });
}

// The presenter and the log listener are cleared first, so nothing reaches a window being
// destroyed. The server goes before the session, so it never outlives the project manager it was
// given.
App::~App()
{
    pluginhost::set_message_presenter({});
    base::set_log_listener({});
    remote_.reset();
    // The window and the view model go before the project they show.
    window_.reset();
    view_model_.reset();
    session_.reset();
}

model::Project& App::project() const
{
    // Dereferences the session's project manager without a check, so set_project must have run.
    return session_->project_manager()->project();
}

engine::ProjectManager& App::project_manager() const
{
    return *session_->project_manager();
}

void App::start_remote()
{
    // Connected before the server follows the preferences, so every state change from then on is
    // shown; the direct call shows the state as it is now.
    connect(remote_.get(), &remote::Server::state_changed, this,
            [this] { base::show_remote_state(*remote_); });
    base::follow_remote_preferences(*remote_);
    base::show_remote_state(*remote_);
}

// Order of checks: a project that ended the last start is left alone, recovery file included. An
// empty path means the last run had a never-saved project, whose recovery file may still be
// offered. Otherwise an existing recovery file is offered before the saved file is loaded.
void App::reopen_last_project()
{
    const base::LastProject last = base::last_project(settings_);
    QString skipped_because;
    if (last.ended_last_start) {
        // The file (or what it makes the program do) ended the last start.
        skipped_because = tr_text("StartUp.EndedWhileOpening");
        new_project();
    } else if (last.path.isEmpty()) {
        if (!offer_recovery(last.path))
            new_project();
    } else {
        base::while_reopening([&] {
            if (offer_recovery(last.path))
                return;
            base::LoadedProject loaded = base::load_project_file(last.path);
            if (loaded.result == project::read_ok) {
                set_project(std::move(loaded.project), last.path);
                // The selection is restored only after the saved file loaded, not after taking a
                // recovery file.
                view_model_->select_rack_and_node(stored_id(settings_, "LastOpenRack"),
                                                  stored_id(settings_, "LastOpenNode"));
            } else {
                skipped_because = failure_text(loaded);
                new_project();
            }
        });
    }
    // One line names the path and the reason, for example the file and the too-new text; nothing
    // is shown when the project reopened or there was nothing to reopen.
    if (!skipped_because.isEmpty())
        window_->statusBar()->showMessage(
            tr_args("StartUp.NotReopened.%1.%2", {last.path, skipped_because}));
}

// On success no box is built. On failure, numbered backups are looked up only when
// loaded.is_invalid() holds; otherwise the box has just Ok.
bool App::open_project(const QString& path)
{
    base::LoadedProject loaded = base::load_project_file(path);
    if (loaded.result == project::read_ok) {
        set_project(std::move(loaded.project), path);
        return true;
    }
    QMessageBox box(QMessageBox::Critical, tr_text("OpenProject.ErrorTitle"), failure_text(loaded),
                    QMessageBox::Ok, window_.get());
    const QFileInfoList backups = loaded.is_invalid() ? base::numbered_backups(path)
                                                     : QFileInfoList();
    // The newest by modification time: the list comes newest first.
    QPushButton* open_backup_button =
        backups.isEmpty() ? nullptr
                          : box.addButton(tr_text("OpenProject.OpenBackup"), QMessageBox::AcceptRole);
    box.exec();
    // Ok or closing the box keeps the current project. Choosing the backup returns open_backup's
    // result, so a backup that fails to load also gives false.
    if (open_backup_button && box.clickedButton() == open_backup_button)
        return open_backup(path, backups.first().filePath());
    return false;
}

// Also used for recovery files, which is why the contents are linked to path and not to the file
// they were read from.
bool App::open_backup(const QString& path, const QString& backup)
{
    base::LoadedProject loaded = base::load_project_file(backup);
    if (loaded.result != project::read_ok) {
        QMessageBox::critical(window_.get(), tr_text("OpenProject.ErrorTitle"), failure_text(loaded));
        return false;
    }
    // Linked to the damaged file: the next save writes these contents back there, keeping
    // the damaged file as a backup.
    set_project(std::move(loaded.project), path);
    // This comes after set_project, so the mark lands on the project that was just set.
    session_->mark_modified();
    return true;
}

// Example: with last empty, the box shows the unnamed-project title. Discard removes the recovery
// file and returns false, so the caller goes on to load or create a project.
bool App::offer_recovery(const QString& last)
{
    const QString recovery = base::recovery_file_for(last);
    if (!QFileInfo::exists(recovery))
        return false;
    const QString name = last.isEmpty() ? tr_text("MainWindow.UnnamedProjectTitle") : last;
    QMessageBox box(QMessageBox::Question, tr_text("Recovery.Caption"),
                    tr_args("Recovery.Body.%1", {name}), QMessageBox::NoButton, window_.get());
    QPushButton* open = box.addButton(tr_text("Recovery.Open"), QMessageBox::AcceptRole);
    box.addButton(tr_text("Recovery.Discard"), QMessageBox::DestructiveRole);
    box.setDefaultButton(open);
    box.exec();
    // Closed without an answer (the program ending): nothing is decided.
    if (!box.clickedButton())
        return false;
    const bool taken = box.clickedButton() == open;
    // Kept when it did not open: the user's changes are in there.
    if (taken && !open_backup(last, recovery))
        return false;
    qInfo("%s the unsaved changes kept in %s", taken ? "Opened" : "Discarded",
          qUtf8Printable(recovery));
    QFile::remove(recovery);
    return taken;
}

void App::new_project()
{
    // An empty path leaves the project unlinked, so remember_selection stops storing the rack and
    // node.
    set_project(std::make_unique<model::Project>(), {});
}

void App::set_project(std::unique_ptr<model::Project> project, const QString& path)
{
    // The server lets go of the old project manager before the session replaces it, and it is
    // given the new one only after the view model has been repointed.
    remote_->set_project(nullptr);
    session_->set_project(std::move(project), path);
    view_model_->set_project(session_.get());
    remote_->set_project(session_->project_manager());
}

void App::remember_selection(const char* key, const QUuid& id)
{
    // Example: for an unsaved project (no linked file) or a null id, the key is removed, so a
    // later start does not select an id that belongs to another file.
    if (!view_model_->linked_project_file().isEmpty() && !id.isNull())
        settings_.setValue(QLatin1String(key), id.toString(QUuid::WithoutBraces));
    else
        settings_.remove(QLatin1String(key));
}

void App::save_window_state()
{
    // Same keys the constructor restores from.
    settings_.setValue(QStringLiteral("MainWindow/Geometry"), window_->saveGeometry());
    settings_.setValue(QStringLiteral("MainWindow/State"), window_->splitter().saveState());
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    // A quit request from outside (the session manager's end, a plugin) may come when nobody
    // is there to answer a question.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()
        && !view_model_->is_quitting()) {
        view_model_->end_without_asking();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void App::commit_data(SessionEndRequest& request)
{
    // Without interaction the request is neither released nor cancelled. Otherwise
    // unsaved_changes_prompt decides: true lets the log-off go on, false stops it.
    if (!request.allows_interaction())
        return;
    if (view_model_->unsaved_changes_prompt())
        request.release();
    else
        request.cancel();
}

} // namespace luma::app
