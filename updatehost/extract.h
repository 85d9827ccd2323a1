// Unpacking a downloaded archive (any format libarchive reads) into a folder. Any thread.
// Every entry must land inside the folder: an absolute name, a ".." part, or a link pointing
// outside refuses the whole archive.
#pragma once

#include <QString>

namespace luma::updatehost {

// Unpacks archive into folder (created when missing). On failure says why in error; what was
// already unpacked stays in folder.
bool extract_archive(const QString& archive, const QString& folder, QString& error);

} // namespace luma::updatehost
