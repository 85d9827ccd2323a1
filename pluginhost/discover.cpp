/*
 * Loads candidate plugin libraries and accepts or refuses each one. discover loads a library, and
 * check then resolves its entry points, checks its SDK version and compares the id it reports with
 * its folder's name. An accepted record takes ownership of the loaded QLibrary; a refused library
 * is unloaded again. find_plugins walks the install folder's plugins and then the user's folder,
 * by name, and hands each accepted record to the list.
 */
#include "discover.h"

#include "app_paths.h"
#include "plugin_list.h"

#include "engine/icon.h"

#include <algorithm>

#include <QDir>
#include <QLibrary>
#include <QFileInfo>

namespace luma::pluginhost {

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The record starts zeroed, so a field the plugin leaves NULL becomes an empty string here.
engine::PluginInfo copy_info(const luma_plugin_info& record)
{
    engine::PluginInfo info;
    info.id = text(record.id);
    info.name = text(record.name);
    info.version = QVersionNumber::fromString(text(record.version));
    info.author = text(record.author);
    info.contact = text(record.contact);
    info.description = text(record.description);
    info.update_url = text(record.update_url);
    info.icon = engine::decode_icon(record.icon);
    return info;
}

// Answers null when the library does not export name. The cast only reinterprets the address, so
// the signature is never checked.
template <typename Function>
Function resolve(QLibrary& library, const char* name)
{
    return reinterpret_cast<Function>(library.resolve(name));
}

// Steps after a successful load that may still refuse the library; null when refused.
std::unique_ptr<Plugin> check(QLibrary& library, const QByteArray& path, const QFileInfo& file)
{
    // The version is checked before anything else is resolved. It must equal LUMA_SDK_VERSION
    // exactly, so older and newer plugins are both refused.
    const auto sdk_version = resolve<int32_t (*)()>(library, "lplugin_sdk_version");
    if (!sdk_version) {
        qWarning("Failed to load plugin at %s: missing required lplugin_sdk_version function",
                 path.constData());
        return nullptr;
    }
    const int32_t version = sdk_version();
    qDebug("  Supports SDK version: %i", int(version));
    if (version != LUMA_SDK_VERSION) {
        qWarning("Failed to load plugin at %s: required SDK version is not supported (got %i, "
                 "supports %i)", path.constData(), int(version), LUMA_SDK_VERSION);
        return nullptr;
    }

    const auto set_handle = resolve<void (*)(luma_plugin*)>(library, "lplugin_set_handle");
    const auto get_info = resolve<void (*)(luma_plugin_info*)>(library, "lplugin_get_info");
    // Only set_handle and get_info are required; any of these entry points may stay null.
    EntryPoints entry;
    entry.preferences.build = resolve<void (*)(luma_ui*)>(library, "lplugin_build_preferences");
    entry.preferences.migrate_load =
        resolve<void (*)(luma_store*)>(library, "lplugin_migrate_load_preferences");
    entry.preferences.migrate_save =
        resolve<void (*)(luma_store*)>(library, "lplugin_migrate_save_preferences");
    entry.preferences.confirm =
        resolve<void (*)(luma_store*)>(library, "lplugin_confirm_preferences");
    entry.load = resolve<int32_t (*)(luma_load*)>(library, "lplugin_load");
    entry.postload = resolve<void (*)()>(library, "lplugin_postload");
    entry.unload = resolve<void (*)()>(library, "lplugin_unload");
    if (!set_handle) {
        qWarning("Failed to load plugin at %s: missing required lplugin_set_handle function",
                 path.constData());
        return nullptr;
    }
    if (!get_info) {
        qWarning("Failed to load plugin at %s: missing required lplugin_info function",
                 path.constData());
        return nullptr;
    }

    const QString folder_name = file.dir().dirName();
    // The record is created before get_info is called, so set_handle can give the plugin its
    // handle first. The folder name is what the reported id must equal.
    auto plugin = std::make_unique<Plugin>(folder_name, file.path());
    set_handle(to_handle(plugin.get()));
    // Zeroed, so any field the plugin does not fill stays NULL.
    luma_plugin_info record{};
    get_info(&record);
    engine::PluginInfo info = copy_info(record);
    // On a mismatch the record is freed when plugin goes out of scope, and discover then unloads
    // the library.
    if (info.id != folder_name) {
        qWarning("Failed to load plugin at %s: the plugin ID and directory do not match (ID is "
                 "%s, directory is %s)", path.constData(), qUtf8Printable(info.id),
                 qUtf8Printable(folder_name));
        return nullptr;
    }
    plugin->accept(std::move(info), entry);
    return plugin;
}

} // namespace

Discovery discover(const QString& library_path)
{
    const QByteArray path = library_path.toUtf8();
    auto library = std::make_unique<QLibrary>(library_path);
    if (!library->load()) {
        qWarning("Failed to load plugin at %s: %s", path.constData(),
                 qUtf8Printable(library->errorString()));
        return {Discovery::not_a_library, nullptr};
    }
    // The QFileInfo gives check the folder holding the library, whose name is the expected id and
    // whose path becomes the plugin's install folder.
    std::unique_ptr<Plugin> plugin = check(*library, path, QFileInfo(library_path));
    if (!plugin) {
        // A failed unload is only logged; the outcome is still refused.
        if (!library->unload())
            qWarning("Failed to unload plugin at %s: %s", path.constData(),
                     qUtf8Printable(library->errorString()));
        return {Discovery::refused, nullptr};
    }
    // Moved into the record only after acceptance, so the library stays loaded as long as the
    // record lives.
    plugin->library = std::move(library);
    const engine::PluginInfo& info = plugin->info;
    qInfo("Found plugin %s: \"%s\" by %s (%s)", qUtf8Printable(info.id),
          qUtf8Printable(info.name), qUtf8Printable(info.author), qUtf8Printable(info.contact));
    return {Discovery::accepted, std::move(plugin)};
}

namespace {

bool holds_a_library(const QFileInfo& folder)
{
    // Decides by file name alone, using the platform's library suffixes.
    const QFileInfoList files = QDir(folder.filePath()).entryInfoList(QDir::Files);
    return std::any_of(files.begin(), files.end(), [](const QFileInfo& file) {
        return QLibrary::isLibrary(file.fileName());
    });
}

// By name, so plugins load in the same order on every file system. The user's folder also
// holds every plugin's data folder: only folders with a library in them are plugins there.
void find_plugins_in(const QString& path, bool only_with_library, PluginList& list)
{
    const QFileInfoList folders = QDir(path).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& folder : folders) {
        // Skips the data folders that share the user's folder with plugins.
        if (only_with_library && !holds_a_library(folder))
            continue;
        const QString folder_path = folder.filePath();
        qDebug("Found plugin in %s", qUtf8Printable(folder_path));
        // The path has no prefix or suffix, for example plugins/foo/foo, and QLibrary tries the
        // platform's forms of that name.
        Discovery found = discover(folder_path + u'/' + folder.fileName());
        // Refusals and non-libraries were already logged by discover and are dropped here.
        if (found.outcome == Discovery::accepted)
            list.add(std::move(found.plugin));
    }
}

} // namespace

void find_plugins(PluginList& list)
{
    // The install folder is scanned first, so its plugins reach the list before any user plugin
    // with the same id. Every subfolder there is tried, library or not.
    find_plugins_in(install_dir() + QStringLiteral("/plugins"), false, list);
    find_plugins_in(user_plugins_dir(), true, list);
}

} // namespace luma::pluginhost
