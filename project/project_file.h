// Reading and writing the XML documents of projects, preferences and the two clipboard
// lists. Main thread. Readers fill the given project or collection (what was read before an
// error stays there; the caller keeps or discards it) and log every error with its line.
#pragma once

#include "engine/node_managers.h"

#include <QByteArrayView>
#include <QList>
#include <QUuid>

class QXmlStreamWriter;

namespace luma::model {
class IdMapper;
class Project;
class PropertyCollection;
} // namespace luma::model

namespace luma::project {

// Result codes of the readers.
enum ReadResult : int {
    read_ok = 0,
    read_malformed = 1,   // not well formed, or not the expected structure
    read_unloadable = 2,  // well formed but cannot be loaded (duplicate ids, damaged tree)
    read_too_old = 3,
    read_too_new = 4,
};

inline constexpr int format_version = 1;

int read_project(QByteArrayView document, model::Project& project, model::IdMapper& mapper);
int read_preferences(QByteArrayView document, model::PropertyCollection& collection);
int read_rack_list(QByteArrayView document, model::Project& project, model::IdMapper& mapper);
// top_level receives the (mapped) ids of the copied top-level nodes, in order.
int read_node_list(QByteArrayView document, model::Project& project, model::IdMapper& mapper,
                   QList<QUuid>& top_level);

// Writes the racks (profile order) and then their nodes, breadth first, into the open root
// element. With managers, a node whose instance saves writes its saved state first.
void write_project(QXmlStreamWriter& writer, const model::Project& project,
                   const engine::NodeManagers* managers = nullptr);
// A whole project document.
QByteArray project_document(const model::Project& project,
                            const engine::NodeManagers* managers = nullptr);
// The clipboard lists, from the nodes' own collections.
QByteArray rack_list_document(const model::Project& project, const QList<QUuid>& rack_ids);
QByteArray node_list_document(const model::Project& project, const QList<QUuid>& node_ids);

// Replaces the file at path atomically: saved's properties in key order, then live's not
// in saved. Logs and returns false when the file cannot be written; the old file stays.
bool write_preferences(const QString& path, const model::PropertyCollection& saved,
                       const model::PropertyCollection& live);

} // namespace luma::project
