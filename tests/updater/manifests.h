// Small update manifests for the updater tests, written in a compact line form:
// "<id> <installed version> [skip] | <version> [+name:version]... [-name:version]... | ..."
// where + is a "provides" pair and - a "requires" pair. Every entry has the method "m".
#pragma once

#include "updater/graph.h"

#include <QJsonObject>

namespace luma::test {

QJsonObject manifest_entry(const QString& version, const QString& method = QStringLiteral("m"));
updater::ComponentRecord component(const QString& line);
updater::Graph graph_of(const QStringList& lines);
// "id:version:status" per node, space-separated (version "-" when nothing was chosen).
QString describe(const updater::Graph& graph);

} // namespace luma::test
