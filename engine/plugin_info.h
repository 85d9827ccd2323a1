// PluginInfo: the host's copy of what a plugin says about itself. Main thread, plain value.
#pragma once

#include <QIcon>
#include <QString>
#include <QVersionNumber>

namespace luma::engine {

struct PluginInfo {
    QString id;
    QString name;
    QVersionNumber version;
    QString author;
    QString contact;
    QString description;
    QString update_url;
    QIcon icon;
};

} // namespace luma::engine
