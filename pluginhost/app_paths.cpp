/*
 * Resolves the application's folders. Each answer comes from a test override when one is set, and
 * from Qt otherwise.
 */
#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Both overrides start empty; while empty, the real folders are used.
QString install_override;
QString data_override;
} // namespace

namespace luma::pluginhost {

QString install_dir()
{
    if (!install_override.isEmpty())
        return install_override;
    // canonicalPath resolves links, so a linked executable answers with the folder of the file the
    // link points to.
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
}

QString data_dir()
{
    return data_override.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
               : data_override;
}

bool secure_data_dir()
{
    const QString folder = data_dir();
    // mkpath also succeeds for a folder that already exists, so an existing folder is still set to
    // owner-only access. If creation fails, the permissions are never touched.
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString user_plugins_dir()
{
    return data_dir() + QStringLiteral("/plugins");
}

void set_app_paths_for_testing(const QString& install, const QString& data)
{
    install_override = install;
    data_override = data;
}

} // namespace luma::pluginhost
