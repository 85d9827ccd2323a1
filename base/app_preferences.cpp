#include "app_preferences.h"

#include "config_manager.h"
#include "remote_preferences.h"

#include "locale/locale_list.h"
#include "lui/generate_context.h"
#include "nodes/keyboard_service.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_list.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QSystemTrayIcon>

#include <limits>
#include <memory>
#include <vector>

namespace luma::base {

namespace {

const locale::LocaleList* locales = nullptr;
const pluginhost::PluginList* components = nullptr;
// The desktop's language, the default while the user chose none.
QByteArray desktop_code;
// The language this run shows, fixed by the first confirmation: a later choice waits for a
// restart, so no window switches half-way.
QByteArray running_code;

// Qt's own texts in the language (key names in shortcuts, standard buttons), from Debian's
// Qt translations; English stays without one.
void install_qt_texts(const QLocale& language)
{
    static QTranslator* installed = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
}

// Every component's texts in code: the application's own and each plugin's.
void apply_language(const QByteArray& code)
{
    locale::ComponentLocale& own = pluginhost::from_handle(pluginhost::host_plugin_handle())->texts();
    own.apply_language(code, *locales);
    // Number boxes follow the language too; what they store stays a plain number.
    QLocale::setDefault(own.numbers());
    install_qt_texts(own.numbers());
    if (!components)
        return;
    for (const auto& plugin : components->plugins()) {
        if (&plugin->texts() != &own)
            plugin->texts().apply_language(code, *locales);
    }
}

const char* tr(const char* key)
{
    return luma_plugin_tr(pluginhost::host_plugin_handle(), key);
}

void build(luma_ui* ui)
{
    std::vector<QByteArray> names;
    for (const QByteArray& code : locales->codes())
        names.push_back(locales->entry(code)->name);
    std::vector<const char*> options;
    for (const QByteArray& name : names)
        options.push_back(name.constData());
    const int32_t desktop = int32_t(locales->codes().indexOf(desktop_code));
    const int32_t chosen = lui_select(ui, "language", tr("PreferencesWindow.LanguageField"),
                                      options.data(), nullptr, int64_t(options.size()), desktop);
    if (!running_code.isEmpty() && chosen >= 0 && chosen < locales->codes().size()
        && locales->codes()[chosen] != running_code)
        lui_label(ui, nullptr, tr("PreferencesWindow.LanguageAfterRestart"));

    lui_checkbox(ui, "updatecheck", tr("PreferencesWindow.CheckForUpdatesField"), true);
    lui_checkbox(ui, "minimizetotray", tr("PreferencesWindow.MinimizeToTray"), true);
    // Without a notification area there is nowhere to minimise to; the option says so.
    const bool tray = !qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                      || QSystemTrayIcon::isSystemTrayAvailable();
    lui_set_enabled(ui, tray);
    lui::set_tooltip(ui, tray ? QString() : QString::fromUtf8(tr("PreferencesWindow.NoTray")));
    lui_int(ui, "saveversions", tr("PreferencesWindow.SaveVersions"), 3, 1, 1000);

    lui_start_group(ui, tr("PreferencesWindow.AutoSave"));
    const bool autosave = lui_checkbox(ui, "autosave", tr("PreferencesWindow.AutoSaveEnabled"), true);
    lui_int(ui, "autosaveminutes", tr("PreferencesWindow.AutoSaveMinutes"), 5, 1,
            std::numeric_limits<int32_t>::max());
    lui_set_enabled(ui, autosave);
    lui_end_group(ui);

    lui_start_group(ui, tr("PreferencesWindow.Advanced"));
    lui_int(ui, "inputpollms", tr("PreferencesWindow.InputPollRate"), 16, 0, 1000);
    lui_label(ui, nullptr, tr("PreferencesWindow.InputPollRateDescription"));
    lui_int(ui, "inputgapms", tr("PreferencesWindow.InputGap"), 50, 0, 1000);
    lui_label(ui, nullptr, tr("PreferencesWindow.InputGapDescription"));
    lui_end_group(ui);

    build_remote_preferences(ui);
}

void migrate_load(luma_store* store)
{
    if (!luma_store_has_string(store, "language"))
        return;
    const qsizetype position = locales->codes().indexOf(luma_store_get_string(store, "language"));
    if (position >= 0)
        luma_store_set_int(store, "language", int32_t(position));
}

void migrate_save(luma_store* store)
{
    if (!luma_store_has_int(store, "language"))
        return;
    const int32_t position = luma_store_get_int(store, "language");
    if (position >= 0 && position < locales->codes().size())
        luma_store_set_string(store, "language", locales->codes()[position].constData());
}

// Each reads key when it is stored with the right kind; otherwise the value stays.
bool read_bool(luma_store* store, const char* key, bool current)
{
    return luma_store_has_bool(store, key) ? luma_store_get_bool(store, key) : current;
}

int32_t read_int(luma_store* store, const char* key, int32_t current)
{
    return luma_store_has_int(store, key) ? luma_store_get_int(store, key) : current;
}

void confirm(luma_store* store)
{
    ConfigManager& config = ConfigManager::instance();
    if (luma_store_has_int(store, "language")) {
        const int32_t position = luma_store_get_int(store, "language");
        // A position outside the list (no "en-US" in it, or a list that shrank) leaves the
        // language as it is; the other values are still applied.
        if (running_code.isEmpty() && position >= 0 && position < locales->codes().size()) {
            running_code = locales->codes()[position];
            apply_language(running_code);
        }
    }
    config.check_for_updates = read_bool(store, "updatecheck", config.check_for_updates);
    config.minimize_to_tray = read_bool(store, "minimizetotray", config.minimize_to_tray);
    config.save_versions = read_int(store, "saveversions", config.save_versions);
    config.set_autosave_enabled(read_bool(store, "autosave", config.is_autosave_enabled()));
    config.set_autosave_minutes(read_int(store, "autosaveminutes", config.autosave_minutes()));
    config.input_poll_ms = read_int(store, "inputpollms", config.input_poll_ms);
    config.input_gap_ms = read_int(store, "inputgapms", config.input_gap_ms);
    if (luma_store_has_int(store, "inputpollms"))
        nodes::set_poll_interval(config.input_poll_ms);
    if (luma_store_has_int(store, "inputgapms"))
        nodes::set_send_gap(config.input_gap_ms);
    confirm_remote_preferences(store);
}

} // namespace

engine::PreferenceCallbacks app_preference_callbacks(const locale::LocaleList& list,
                                                     const pluginhost::PluginList* plugins,
                                                     const QLocale& desktop)
{
    locales = &list;
    components = plugins;
    desktop_code = list.closest(desktop);
    running_code.clear();
    return {build, migrate_load, migrate_save, confirm};
}

} // namespace luma::base
