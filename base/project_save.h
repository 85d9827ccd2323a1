// Writing a project document to its file so that the file is never missing, empty or half
// written, whenever the process or the machine stops: the document goes to a ".temp" file
// that is flushed to disk and then renamed over the file in one step. The first save of a
// project in a run keeps the old file as a numbered backup. Main thread (blocks on the disk).
//
// Backups of "show.luma" are "show.001.luma", "show.002.luma", …: at most save_versions − 1
// older ones survive next to the new one; freed numbers are reused, but never a name that
// something else already holds. The backup is a hard link to the old file (a copy where the
// file system cannot link), made before the rename, so the old contents stay under the
// file's own name until the new ones replace them.
#pragma once

#include <QFileInfoList>
#include <QString>

namespace luma::base {

// The first free temporary name for path: path + ".temp", then ".temp1", ".temp2", …
QString temporary_save_name(const QString& path);

// Where the unsaved changes of the project at path go when the program is ended without
// asking: "show.recovered.luma" beside "show.luma"; "recovered.luma" in the data folder for a
// project that has no file. Never a numbered backup's name, nor the project's own.
QString recovery_file_for(const QString& path);

// Writes document, the unsaved changes of the project linked to path, to its recovery file and
// logs where they went or why not; false when they could not be written.
bool write_recovery_file(const QString& path, const QByteArray& document);

// The numbered backups of the file at path ("show.001.luma"…), newest first: files whose
// names are exactly base + "." + three digits + "." + suffix, hidden ones included.
QFileInfoList numbered_backups(const QString& path);

// Writes document to path, keeping a numbered backup when make_backup is set, save_versions
// is at least 2 and path exists. Returns the system's error text, or a null string on
// success. On failure the file at path is untouched; a written ".temp" file may stay.
QString save_project_file(const QString& path, const QByteArray& document, int save_versions,
                          bool make_backup);

} // namespace luma::base
