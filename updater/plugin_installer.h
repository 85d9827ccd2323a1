// PluginInstaller: turns a plugin manifest URL typed by the user into the component record
// of a plugin to install: fetches the manifest with its signature, checks that the key it
// names signed it, checks the rest, then fetches the plugin's icon. Main
// thread. One use per object.
// Signals: ready when the record is complete (take it with take_record); failed(reason) after
// a refused URL, a network failure, an unsigned or invalid manifest or a plugin that comes with a
// read-only installation (each logged; reason is in words for the user).
#pragma once

#include "component_record.h"

#include <QObject>

namespace luma::updater {

class PluginInstaller : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void start(const QByteArray& url);
    ComponentRecord take_record() { return std::move(record_); }

    // Where a new plugin goes: the install folder's "plugins" when it can be written,
    // otherwise the per-user plugin folder.
    static QString folder_for(const QString& id);

signals:
    void ready();
    void failed(const QString& reason);

private:
    void received(const QByteArray& body, const QByteArray& signature);
    void fetch_icon(const QUrl& url);

    ComponentRecord record_;
};

} // namespace luma::updater
