/*
 * File changed node: a source that watches one file and its folder. On each change it starts a new
 * event with the path under "file" and, when reading is on, the file's text under the chosen key,
 * and runs it through the children.
 */
#include "filter_nodes.h"

#include <QFile>
#include <QFileInfo>

namespace luma::nodes {

FileChangedNode::FileChangedNode(luma_node* node) : Node(node)
{
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] {
        // changed runs first; rewatch then adds the path back in case this change dropped it from
        // the watcher.
        changed();
        rewatch();
    });
    // A file replaced by saving tools (deleted, then written anew) drops out of the watcher;
    // the folder's change tells when it is back, which is a change of the file too.
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] {
        if (rewatch())
            changed();
    });
}

bool FileChangedNode::rewatch()
{
    const QString path = QString::fromUtf8(path_);
    // No path, a path already watched or a missing file gives false, so a folder change that is
    // not the file's return fires nothing.
    if (path.isEmpty() || watcher_.files().contains(path) || !QFileInfo::exists(path))
        return false;
    return watcher_.addPath(path);
}

void FileChangedNode::name(char* buffer)
{
    const QByteArray file = file_name(path_);
    luma_tr* text = luma_plugin_tr_arg(host(), key_ ? "OnFileChangedNode.Name.%1.%2" : "OnFileChangedNode.Name.%1");
    luma_tr_str(text, file.constData());
    if (key_)
        luma_tr_str(text, key_->constData());
    luma_tr_end_str(text, buffer);
}

void FileChangedNode::build(luma_ui* ui)
{
    const QByteArray path = lui_open_file(ui, "!path", tr("OnFileChangedNode.PathField"),
                                          tr("OnFileChangedNode.Filter"), "");
    // The watcher is reset only when the path really changes, not on every page pass.
    if (path != path_) {
        if (!watcher_.files().isEmpty())
            watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        path_ = path;
        if (!path_.isEmpty()) {
            const QString file = QString::fromUtf8(path_);
            watcher_.addPath(file);
            // The folder is watched too, so a file that is deleted and written anew is noticed
            // when it comes back.
            watcher_.addPath(QFileInfo(file).absolutePath());
        }
    }
    // Reading is on by default; turning it off clears key_, and the name drops its second
    // argument.
    if (lui_checkbox(ui, "read", tr("OnFileChangedNode.ReadField"), true))
        key_ = QByteArray(lui_text(ui, "key", tr("OnFileChangedNode.KeyField"), tr("OnFileChangedNode.DefaultKey")));
    else
        key_.reset();
    refresh_name();
}

void FileChangedNode::changed()
{
    luma_event* event = luma_event_create();
    luma_event_set(event, "file", path_.constData());
    if (key_) {
        QFile file(QString::fromUtf8(path_));
        // A file that fails to open still fires the event, only without the key; Text mode turns
        // CRLF line endings into LF.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            luma_event_set(event, key_->constData(), file.readAll().constData());
    }
    to_children(event);
    luma_event_destroy(event);
}

} // namespace luma::nodes
