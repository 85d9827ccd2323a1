/*
 * Holds the read and write text file nodes. Reading stores a file's whole content in the event
 * under a chosen key. Writing replaces a file with an expression evaluated against the event. Both
 * pass the event on whether or not the file opened, and neither evaluates its path.
 */
#include "filter_nodes.h"

#include <QFile>
#include <QFileInfo>

namespace luma::nodes {

QByteArray file_name(const QByteArray& path)
{
    // Keeps only the last path component for node names; for example "/home/u/notes.txt" gives
    // "notes.txt".
    return QFileInfo(QString::fromUtf8(path)).fileName().toUtf8();
}

void ReadTextNode::name(char* buffer)
{
    luma_tr* text = luma_plugin_tr_arg(host(), "ReadTextFileNode.Name.%1.%2");
    luma_tr_str(text, file_name(path_).constData());
    luma_tr_str(text, key_.constData());
    luma_tr_end_str(text, buffer);
}

void ReadTextNode::build(luma_ui* ui)
{
    path_ = lui_open_file(ui, "!path", tr("ReadTextFileNode.PathField"),
                          tr("ReadTextFileNode.Filter"), "");
    key_ = lui_text(ui, "!key", tr("ReadTextFileNode.KeyField"), tr("ReadTextFileNode.DefaultKey"));
    refresh_name();
}

void ReadTextNode::on_event(luma_event* event)
{
    QFile file(QString::fromUtf8(path_));
    // If the file cannot be opened, the key keeps whatever the event already held. Text mode turns
    // CRLF line endings into LF.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        luma_event_set(event, key_.constData(), file.readAll().constData());
    to_parent(event);
}

void WriteTextNode::name(char* buffer)
{
    luma_tr* text = luma_plugin_tr_arg(host(), "WriteTextFileNode.Name.%1");
    luma_tr_str(text, file_name(path_).constData());
    luma_tr_end_str(text, buffer);
}

void WriteTextNode::build(luma_ui* ui)
{
    path_ = lui_save_file(ui, "!path", tr("WriteTextFileNode.PathField"),
                          tr("WriteTextFileNode.Filter"), "");
    content_ = lui_text_area(ui, "!value", nullptr, tr("WriteTextFileNode.DefaultValue"));
    refresh_name();
}

void WriteTextNode::on_event(luma_event* event)
{
    QFile file(QString::fromUtf8(path_));
    // WriteOnly truncates an existing file, so each event replaces its whole content rather than
    // appending.
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        // The evaluated text comes from the library and goes back to it through
        // luma_string_destroy once written.
        char* text = luma_expression(content_.constData(), event);
        file.write(text);
        luma_string_destroy(text);
    }
    to_parent(event);
}

} // namespace luma::nodes
