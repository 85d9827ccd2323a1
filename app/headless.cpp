/*
 * Runs the program without a window. It starts the plugins and opens one project into a Session,
 * and the session's project-change signals detach the remote server before each swap and attach it
 * to the new project manager after. Log output is copied to standard output by print_line, and the
 * single-instance socket answers `--fire` through the same server. A termination signal keeps
 * unsaved changes and ends the loop; the log listener is then cleared and the server detached
 * before both leave scope.
 */
#include "headless.h"

#include "single_instance.h"

#include "base/logging.h"
#include "base/plugin_start.h"
#include "base/project_save.h"
#include "base/quit_signals.h"
#include "base/remote_preferences.h"
#include "base/session.h"

#include "engine/command_manager.h"
#include "engine/node_registry.h"
#include "model/project.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/plugin.h"
#include "pluginhost/plugin_list.h"
#include "pluginhost/plugin_preferences.h"
#include "project/project_file.h"
#include "remote/server.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace luma::app {

namespace {

void print_line(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Debug messages are dropped. Each line is flushed, so it appears at once even when standard
    // output is a pipe or a file.
    if (type == QtDebugMsg)
        return;
    std::fprintf(stdout, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
    std::fflush(stdout);
}

// Why a project did not open, for the log.
QString reason(const base::LoadedProject& loaded)
{
    switch (loaded.result) {
    case base::LoadedProject::cannot_open: return QStringLiteral("cannot be read: ") + loaded.error;
    case project::read_too_old: return QStringLiteral("is of a format too old");
    case project::read_too_new: return QStringLiteral("is of a newer format");
    default: return QStringLiteral("is not a valid project");
    }
}

// The server follows the preferences; the log says where it listens and where its password
// is kept, never the password.
void start_remote(remote::Server& server, const pluginhost::PluginList& plugins)
{
    // The program's own plugin comes first; its preferences hold the password.
    const QString password_file = plugins.plugins().front()->preferences->path();
    // The lambda holds its own copy of password_file and lives as long as the server. It logs only
    // where the password is kept while listening, or a non-empty problem.
    QObject::connect(&server, &remote::Server::state_changed, &server, [&server, password_file] {
        if (server.is_listening())
            qInfo("Remote control's password is kept in %s", qUtf8Printable(password_file));
        else if (!server.problem().isEmpty())
            qWarning("Remote control does not listen: %s", qUtf8Printable(server.problem()));
    });
    base::follow_remote_preferences(server);
}

// The given project, or the last one unless it ended the last start; false when a project
// named on the command line did not open.
bool open_first_project(base::Session& session, const QString& given, QSettings& settings)
{
    // Example: a relative song.lw given on the command line is made absolute against the working
    // directory. With nothing given and a last start that ended while opening, the path stays
    // empty and an empty project runs.
    QString path;
    if (!given.isEmpty())
        path = QFileInfo(given).absoluteFilePath();
    else if (const base::LastProject last = base::last_project(settings); !last.ended_last_start)
        path = last.path;
    else
        qWarning("Not reopening %s: the last start ended while opening it", qUtf8Printable(last.path));
    if (!path.isEmpty()) {
        base::LoadedProject loaded;
        base::while_reopening([&] { loaded = session.open(path); });
        if (loaded.result == project::read_ok) {
            qInfo("Opened %s", qUtf8Printable(path));
            // The recovery file is only reported; this run neither opens nor deletes it.
            if (const QString kept = base::recovery_file_for(path); QFileInfo::exists(kept))
                qWarning("Unsaved changes of an earlier run are kept in %s; the window offers them",
                         qUtf8Printable(kept));
            return true;
        }
        qWarning("Can't open %s: the file %s", qUtf8Printable(path), qUtf8Printable(reason(loaded)));
        // A project named on the command line that fails ends the run with exit code 1; a failed
        // last project falls back to an empty project.
        if (!given.isEmpty())
            return false;
    }
    qInfo("Running an empty project");
    session.set_project(std::make_unique<model::Project>(), {});
    return true;
}

} // namespace

void log_to_stdout()
{
    qInstallMessageHandler(print_line);
}

int run_headless(const QString& project, SingleInstance& instance)
{
    base::StartedPlugins started = base::start_plugins({});
    QSettings settings(pluginhost::data_dir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    engine::CommandManager commands;
    int exit_code = 0;
    {
        remote::Server server;
        base::Session session(*started.registry, commands);
        // These connections are made before the first project is opened, and they are the only
        // place this server is handed a project manager.
        QObject::connect(&session, &base::Session::before_project_changed, &server,
                         [&server] { server.set_project(nullptr); });
        QObject::connect(&session, &base::Session::project_changed, &server,
                         [&server, &session] { server.set_project(session.project_manager()); });
        start_remote(server, *started.plugins);
        if (open_first_project(session, project, settings)) {
            QObject::connect(&base::TerminationSignals::instance(), &base::TerminationSignals::received,
                             &session, [&session] {
                                 qInfo("Ending on a termination signal");
                                 session.keep_unsaved_changes();
                                 QCoreApplication::exit(0);
                             });
            // Until this runs, requests arriving on the socket get the NoProject answer, because
            // nothing is connected to request_received.
            instance.serve(server);
            qInfo("Initialization complete; running without a window");
            exit_code = QCoreApplication::exec();
        } else {
            exit_code = 1;
        }
        // Cleared before the session and the server are destroyed at the end of the block.
        base::set_log_listener({});
        server.set_project(nullptr);
    }
    return exit_code;
}

} // namespace luma::app
