#include "startup.h"

#include "app.h"
#include "app_preferences.h"
#include "drop_indicator_style.h"
#include "fire_command.h"
#include "logging.h"
#include "quit_signals.h"
#include "single_instance.h"

#include "widgets/main_window.h"
#include "widgets/main_window_view_model.h"

#include "engine/node_registry.h"
#include "locale/locale_list.h"
#include "lui/page.h"
#include "nodes/builtin_nodes.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/discover.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_list.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QSysInfo>

namespace luma::app {

namespace {

constexpr const char* banner = "Lumawell " LUMA_VERSION " (64-bit)";

QString style_sheet()
{
    QFile file(QStringLiteral(":/luma/style.css"));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                           : QString();
}

// Every component with a preferences page gets its page now, so that the first pass (which
// gives missing values their defaults) runs before the first confirmation.
void attach_preference_pages(const pluginhost::PluginList& plugins)
{
    for (const auto& plugin : plugins.plugins()) {
        if (plugin->entry_points.preferences.build)
            lui::attach_collection_page(plugin->preferences->surface(), plugin->preferences->commands());
    }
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
    const bool secured = pluginhost::secure_data_dir();
    setup_logging(pluginhost::data_dir() + QStringLiteral("/logs"));
    if (!secured)
        qWarning("Can't make %s private to its owner", qUtf8Printable(pluginhost::data_dir()));
    qInfo("%s on %s with LumaSDK v%i", banner, qUtf8Printable(QSysInfo::prettyProductName()),
          LUMA_SDK_VERSION);
    // The toolkit this build was compiled against, not a fixed text.
    qInfo("Compiled on Qt %s, running on Qt %s", QT_VERSION_STR, qVersion());

    QApplication application(argc, argv);
    const QIcon icon(QStringLiteral(":/luma/app.ico"));
    QApplication::setWindowIcon(icon);
    // Ties the windows to the installed desktop entry (Wayland's app id): the menu's icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.ostrand.lumawell"));
    QApplication::setStyle(new DropIndicatorStyle);
    application.setStyleSheet(style_sheet());
    // From the start: until App listens, a termination signal just ends the event loop.
    TerminationSignals::instance();
    SingleInstance instance(pluginhost::data_dir());
    if (instance.hand_over()) {
        qInfo("Lumawell already runs for this user; asked it to show its window");
        stop_logging();
        return 0;
    }

    const locale::LocaleList locales =
        locale::LocaleList::read(pluginhost::install_dir() + QStringLiteral("/locale.ini"));
    auto plugins = std::make_unique<pluginhost::PluginList>();
    pluginhost::EntryPoints own;
    own.preferences = app_preference_callbacks(locales, plugins.get());
    own.load = nodes::load_builtin_nodes;
    plugins->add(pluginhost::make_host_plugin(own, icon));
    pluginhost::find_plugins(*plugins);

    auto registry = std::make_unique<engine::NodeRegistry>();
    attach_preference_pages(*plugins);
    plugins->initialize_all(*registry);

    auto app = std::make_unique<App>(*registry, *plugins,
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
    registry.reset();
    plugins.reset();
    qInfo("Shutting down with exit code %i, call again soon!", exit_code);
    stop_logging();
    return exit_code;
}

} // namespace luma::app
