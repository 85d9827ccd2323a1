// Whether a symbolic link unpacked from an archive stays inside the folder it is unpacked
// into. Pure function, any thread.
//
// Why lexical, with the archive's own links: the folder's real position must not matter (a
// stand-in name for it lets "../<that name>/x" pass), and a target that walks through a link
// unpacked earlier is judged where that link leads, as the system would follow it.
#pragma once

#include <QHash>
#include <QString>

namespace luma::updatehost {

// Links unpacked so far: name (relative to the folder) -> target as stored.
using Links = QHash<QString, QString>;

// Whether the link called name (relative to the folder, already known to be inside it) with
// the stored target ends inside the folder, following the links already unpacked.
bool link_stays_inside(const QString& name, const QString& target, const Links& links);

} // namespace luma::updatehost
