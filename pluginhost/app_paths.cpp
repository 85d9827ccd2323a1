#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString install_override;
QString data_override;
} // namespace

namespace luma::pluginhost {

QString install_dir()
{
    return install_override.isEmpty() ? QCoreApplication::applicationDirPath() : install_override;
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
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void set_app_paths_for_testing(const QString& install, const QString& data)
{
    install_override = install;
    data_override = data;
}

} // namespace luma::pluginhost
