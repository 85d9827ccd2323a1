// PluginInstaller: turns a plugin manifest URL typed by the user into the component record
// of a plugin to install: fetches and checks the manifest, then the plugin's icon. Main
// thread. One use per object.
// Signals: ready when the record is complete (take it with take_record); failed after a
// refused URL, a network failure or an invalid manifest (each logged), with the reason in
// the user's words.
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
    void received(const QByteArray& body);
    void fetch_icon(const QUrl& url);

    ComponentRecord record_;
};

} // namespace luma::updater
