#include "plugin.h"

#include "app_paths.h"
#include "service_states.h"

namespace luma::pluginhost {

Plugin::Plugin(const QString& id, const QString& install_dir)
    : install_dir(install_dir.toUtf8()),
      data_dir((user_plugins_dir() + u'/' + id).toUtf8())
{
    info.id = id;
}

Plugin::~Plugin()
{
    const QByteArray id = info.id.toUtf8();
    ServiceStates::instance().forget(info.id);
    if (load_called) {
        qDebug("Unloading %s", id.constData());
        preferences->save();
        if (entry_points.unload)
            entry_points.unload();
    }
    // A record refused before it loaded unloads its library too, so no plugin code stays
    // mapped holding a handle to a record that is gone.
    if (library && !library->unload())
        qWarning("Failed to unload %s: %s", id.constData(), qUtf8Printable(library->errorString()));
}

locale::ComponentLocale& Plugin::texts()
{
    if (!texts_)
        texts_ = std::make_unique<locale::ComponentLocale>(
            info.id.toUtf8(), QString::fromUtf8(install_dir) + QStringLiteral("/locale"));
    return *texts_;
}

void Plugin::accept(engine::PluginInfo described, const EntryPoints& entry)
{
    info = std::move(described);
    entry_points = entry;
    preferences = std::make_unique<engine::PluginPreferences>(
        QString::fromUtf8(data_dir) + QStringLiteral("/prefs.xml"), entry.preferences);
}

} // namespace luma::pluginhost
