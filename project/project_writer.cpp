// The writers of project, preferences and clipboard documents.
#include "project_file.h"
#include "value_text.h"

#include "engine/node_manager.h"
#include "model/project.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>

namespace luma::project {

namespace {

// Braces are left off; QUuid::fromString, which the reader uses, accepts the text with or without
// them.
QString id_text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

void write_prop(QXmlStreamWriter& writer, const QString& key, const model::PropertyValue& value)
{
    // A value of kind None is written as an empty element with its key only, without type or text.
    if (value.kind() == model::ValueKind::None) {
        writer.writeEmptyElement(QStringLiteral("prop"));
        writer.writeAttribute(QStringLiteral("key"), key);
        return;
    }
    writer.writeStartElement(QStringLiteral("prop"));
    writer.writeAttribute(QStringLiteral("key"), key);
    writer.writeAttribute(QStringLiteral("type"), kind_name(value.kind()));
    writer.writeCharacters(value_to_text(value));
    writer.writeEndElement();
}

// first's properties in key order, then second's whose keys first lacks. Keys starting with
// strip lose it.
void write_props(QXmlStreamWriter& writer, const model::PropertyCollection& first,
                 const model::PropertyCollection* second, const QString& strip = {})
{
    const auto write_key = [&](const model::PropertyCollection& collection, const QString& key) {
        // Keys starting with strip are written without it, as the reader puts the component prefix
        // back; other keys are written whole. Example: strip "osc." turns "osc.rate" into "rate".
        const QString shown = !strip.isEmpty() && key.startsWith(strip) ? key.mid(strip.size()) : key;
        // key comes from the same collection's key_order, so find is expected to find it.
        write_prop(writer, shown, collection.find(key)->value());
    };
    for (const QString& key : first.key_order())
        write_key(first, key);
    if (!second)
        return;
    for (const QString& key : second->key_order()) {
        // Where both collections hold a key, first's value is the one written.
        if (!first.find(key))
            write_key(*second, key);
    }
}

void write_reference(QXmlStreamWriter& writer, const QUuid& id)
{
    writer.writeTextElement(QStringLiteral("node"), id_text(id));
}

void write_definition(QXmlStreamWriter& writer, const QUuid& id, const model::Node& node,
                      const engine::NodeManagers* managers)
{
    writer.writeStartElement(QStringLiteral("node"));
    writer.writeAttribute(QStringLiteral("id"), id_text(id));
    writer.writeAttribute(QStringLiteral("component"), node.impl_id());
    const QString prefix = node.impl_id() + u'.';
    const engine::NodeManager* manager = managers ? managers->value(id) : nullptr;
    // With a snapshot, its values come first and the node's stored properties fill only the keys
    // it lacks; without a manager or snapshot, only the stored properties are written.
    if (const auto snapshot = manager ? manager->snapshot() : nullptr)
        write_props(writer, *snapshot, &node.properties(), prefix);
    else
        write_props(writer, node.properties(), nullptr, prefix);
    // Children appear here as bare references; their definitions are written separately by
    // write_definitions.
    for (const QUuid& child : node.children().ids())
        write_reference(writer, child);
    writer.writeEndElement();
}

// The definitions of the given nodes and all their descendants, breadth first. Each node
// is written once, and ids without a node are passed over.
void write_definitions(QXmlStreamWriter& writer, const model::Project& project,
                       QList<QUuid> queue, const engine::NodeManagers* managers)
{
    // The written set makes a node listed twice, or reachable over a cycle, come out once, and
    // keeps the loop finite.
    QSet<QUuid> written;
    while (!queue.isEmpty()) {
        // takeFirst makes the queue first in, first out, hence breadth first. Example: roots A and
        // B, A with child C: written A, B, C.
        const QUuid id = queue.takeFirst();
        const model::Node* node = project.node(id);
        if (!node || written.contains(id))
            continue;
        written.insert(id);
        write_definition(writer, id, *node, managers);
        for (const QUuid& child : node->children().ids())
            queue.append(child);
    }
}

void write_racks(QXmlStreamWriter& writer, const model::Project& project,
                 const QList<QUuid>& rack_ids, const engine::NodeManagers* managers)
{
    QList<QUuid> queue;
    for (const QUuid& id : rack_ids) {
        const model::Rack* rack = project.rack(id);
        // An id without a rack writes nothing, and its nodes are not queued.
        if (!rack)
            continue;
        writer.writeStartElement(QStringLiteral("rack"));
        writer.writeAttribute(QStringLiteral("id"), id_text(id));
        writer.writeAttribute(QStringLiteral("name"), rack->name());
        if (!rack->is_enabled())
            writer.writeAttribute(QStringLiteral("disabled"), QStringLiteral("disabled"));
        for (const QUuid& child : rack->children().ids()) {
            write_reference(writer, child);
            queue.append(child);
        }
        writer.writeEndElement();
    }
    // All rack elements come first, then every definition, starting from the racks' children in
    // rack order.
    write_definitions(writer, project, queue, managers);
}

// A document with root element root (and version when asked), filled by body.
template <typename Body>
QByteArray document(const QString& root, bool versioned, Body&& body)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(root);
    // Only projects and preferences carry a version; the rack and node lists are read without one.
    if (versioned)
        writer.writeAttribute(QStringLiteral("version"), QString::number(format_version));
    body(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

} // namespace

void write_project(QXmlStreamWriter& writer, const model::Project& project,
                   const engine::NodeManagers* managers)
{
    // Racks go out in profile order, which the reader rebuilds by appending each rack to the
    // profile as it is read.
    write_racks(writer, project, project.profile().rack_ids(), managers);
}

QByteArray project_document(const model::Project& project, const engine::NodeManagers* managers)
{
    return document(QStringLiteral("project"), true, [&](QXmlStreamWriter& writer) {
        write_project(writer, project, managers);
    });
}

QByteArray rack_list_document(const model::Project& project, const QList<QUuid>& rack_ids)
{
    return document(QStringLiteral("racks"), false, [&](QXmlStreamWriter& writer) {
        write_racks(writer, project, rack_ids, nullptr);
    });
}

QByteArray node_list_document(const model::Project& project, const QList<QUuid>& node_ids)
{
    return document(QStringLiteral("nodes"), false, [&](QXmlStreamWriter& writer) {
        // The definitions element comes before the top-level references, the order read_node_list
        // expects.
        writer.writeStartElement(QStringLiteral("definitions"));
        write_definitions(writer, project, node_ids, nullptr);
        writer.writeEndElement();
        // The references follow the caller's order, which the reader hands back, mapped, as
        // top_level.
        for (const QUuid& id : node_ids)
            write_reference(writer, id);
    });
}

bool write_preferences(const QString& path, const model::PropertyCollection& saved,
                       const model::PropertyCollection& live)
{
    // Written to a temporary file and renamed over the old one only when complete, so a
    // crash or a full disk never leaves a truncated file behind.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Can't write preferences to %s: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    // Preferences hold account tokens: only their owner reads them.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The document is built whole in memory and then written; a failed write makes commit fail.
    file.write(document(QStringLiteral("preferences"), true, [&](QXmlStreamWriter& writer) {
        // Preference keys are written as stored, with no prefix stripped.
        write_props(writer, saved, &live);
    }));
    if (!file.commit()) {
        qWarning("Can't write preferences to %s: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace luma::project
