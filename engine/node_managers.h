// The node managers of an open project by node id. Main thread; the project manager owns the
// managers.
#pragma once

#include <QHash>
#include <QUuid>

namespace luma::engine {

class NodeManager;
using NodeManagers = QHash<QUuid, NodeManager*>;

} // namespace luma::engine
