// NodeDefinition and MigrationDefinition: the host's copies of the registration records.
// Plain values; registered definitions live until the registry goes.
#pragma once

#include "luma.h"
#include "plugin_info.h"

#include <QIcon>
#include <QString>

namespace luma::engine {

struct NodeDefinition {
    QString id;
    QString name;
    QString category;
    QString description; // one line; empty when the kind has none
    QIcon icon;
    decltype(luma_node_def::create) create = nullptr;
    decltype(luma_node_def::destroy) destroy = nullptr;
    decltype(luma_node_def::name_of) name_of = nullptr;
    decltype(luma_node_def::decoration) decoration = nullptr;
    decltype(luma_node_def::build_ui) build_ui = nullptr;
    decltype(luma_node_def::on_event) on_event = nullptr;
    decltype(luma_node_def::on_returned) on_returned = nullptr;
    decltype(luma_node_def::load) load = nullptr;
    decltype(luma_node_def::save) save = nullptr;
    PluginInfo plugin;
};

struct MigrationDefinition {
    QString id;
    void* context = nullptr;
    decltype(luma_migration_def::map) map = nullptr;
};

// Reads a 256-byte text buffer a plugin has filled. The last byte is forced to zero first,
// so a plugin that writes no terminator cannot make the host read past the buffer.
inline QString read_text_buffer(char (&buffer)[256])
{
    buffer[255] = '\0';
    return QString::fromUtf8(buffer);
}

} // namespace luma::engine
