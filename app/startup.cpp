#include "startup.h"

#include "app.h"
#include "drop_indicator_style.h"
#include "fire_command.h"
#include "headless.h"
#include "single_instance.h"

#include "base/logging.h"
#include "base/plugin_start.h"
#include "base/quit_signals.h"

#include "widgets/main_window.h"
#include "widgets/main_window_view_model.h"

#include "engine/node_registry.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/plugin_list.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>

namespace luma::app {

namespace {

QString style_sheet()
{
    QFile file(QStringLiteral(":/luma/style.css"));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                           : QString();
}

// Hands over to a running instance of this data folder; true when one took the start.
bool handed_over(SingleInstance& instance)
{
    if (!instance.hand_over())
        return false;
    qInfo("Lumawell already runs for this user; asked it to show its window");
    return true;
}

int run_window(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QIcon icon(QStringLiteral(":/luma/app.ico"));
    QApplication::setWindowIcon(icon);
    // Ties the windows to the installed desktop entry (Wayland's app id): the menu's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.ostrand.lumawell"));
    QApplication::setStyle(new DropIndicatorStyle);
    application.setStyleSheet(style_sheet());
    // From the start: until App listens, a termination signal just ends the event loop.
    base::TerminationSignals::instance();
    SingleInstance instance(pluginhost::data_dir());
    if (handed_over(instance))
        return 0;

    base::StartedPlugins started = base::start_plugins(icon);
    auto app = std::make_unique<App>(*started.registry, *started.plugins,
                                     pluginhost::data_dir() + QStringLiteral("/settings.ini"));
    qInfo("Initialization complete; starting UI");
    widgets::LumaMainWindow& window = app->main_window();
    window.show();
    QObject::connect(&instance, &SingleInstance::show_requested, &window, [&window] {
        window.restore_from_tray();
        qInfo("Another start asked to show the window; it is %s",
              window.isVisible() && !window.isMinimized() ? "shown" : "still hidden");
    });
    instance.serve(app->remote());
    // A termination signal while the start asked something has ended the run already.
    const int exit_code = app->view_model().is_quitting() ? 0 : QApplication::exec();

    app->save_window_state();
    app.reset();
    return exit_code;
}

// No platform plugin, no widget: the core application object only.
int run_without_window(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    base::TerminationSignals::instance();
    SingleInstance instance(pluginhost::data_dir());
    if (handed_over(instance))
        return 0;
    return run_headless(QCoreApplication::arguments().value(2), instance);
}

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumawell.invalid"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumawell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMA_VERSION));
    // A client of the running instance: no display, no log of its own, no listening.
    if (argc > 1 && qstrcmp(argv[1], "--fire") == 0) {
        const QCoreApplication client(argc, argv);
        return fire_command(SingleInstance::socket_path_for(pluginhost::data_dir()),
                            QCoreApplication::arguments().mid(2));
    }
    const bool headless = argc > 1 && qstrcmp(argv[1], "--headless") == 0;
    if (headless)
        log_to_stdout();
    const bool secured = pluginhost::secure_data_dir();
    base::setup_logging(pluginhost::data_dir() + QStringLiteral("/logs"));
    if (!secured)
        qWarning("Can't make %s private to its owner", qUtf8Printable(pluginhost::data_dir()));
    base::log_banner();

    const int exit_code = headless ? run_without_window(argc, argv) : run_window(argc, argv);
    qInfo("Shutting down with exit code %i, call again soon!", exit_code);
    base::stop_logging();
    return exit_code;
}

} // namespace luma::app
