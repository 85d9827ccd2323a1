#include "app_paths.h"

#include <QCoreApplication>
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

void set_app_paths_for_testing(const QString& install, const QString& data)
{
    install_override = install;
    data_override = data;
}

} // namespace luma::pluginhost
