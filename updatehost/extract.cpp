/*
 * Unpacks an archive into a folder, checking each entry before anything of it is written.
 * extract_archive reads headers one at a time, and entry_problem refuses empty names, names
 * outside the destination, links pointing outside it, and anything that is not a file, folder or
 * link. Each accepted symlink is recorded in links, so later links are judged against those
 * already seen. Accepted entries are renamed under folder and copied block by block, and the first
 * failure stops everything, leaving earlier entries in place.
 */
#include "extract.h"

#include "link_guard.h"

#include "updater/plan.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace luma::updatehost {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

QString entry_problem(archive_entry* entry, Links& links)
{
    // The UTF-8 name is preferred; when the library cannot give one, the raw bytes are read as
    // UTF-8.
    const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                               : archive_entry_pathname(entry));
    if (name.isEmpty() || !updater::is_inside(name))
        return QStringLiteral("entry %1 would land outside the destination").arg(name);
    // A hard link is judged only by its target and returns before the type check.
    if (const char* hard = archive_entry_hardlink(entry)) {
        if (!updater::is_inside(QString::fromUtf8(hard)))
            return QStringLiteral("hard link %1 points outside the destination").arg(name);
        return {};
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return {};
    case AE_IFLNK: {
        const QString target = QString::fromUtf8(archive_entry_symlink(entry));
        if (!link_stays_inside(name, target, links))
            return QStringLiteral("link %1 points outside the destination").arg(name);
        // Keyed by the cleaned name, so one path spelled differently maps to a single entry.
        links.insert(QDir::cleanPath(name), target);
        return {};
    }
    default:
        // Devices, pipes and sockets are not what an update installs.
        return QStringLiteral("entry %1 is not a file, folder or link").arg(name);
    }
}

} // namespace

bool extract_archive(const QString& archive_path, const QString& folder, QString& error)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    // 65536 is the read block size in bytes.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archive_path).constData(), 65536) != ARCHIVE_OK) {
        error = QString::fromUtf8(archive_error_string(reader.get()));
        return false;
    }
    Writer writer(archive_write_disk_new(), archive_write_free);
    // The library's own guards as well, should a name slip past the check above. (Names are
    // made absolute under folder below, so its absolute-path guard cannot be used.)
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                     | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    QDir().mkpath(folder);
    archive_entry* entry = nullptr;
    Links links;
    for (;;) {
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF)
            return true;
        // ARCHIVE_WARN still yields a usable header, so only worse results stop the run.
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            error = QString::fromUtf8(archive_error_string(reader.get()));
            return false;
        }
        error = entry_problem(entry, links);
        if (!error.isEmpty())
            return false;
        // The checked relative name becomes an absolute path under folder: with folder /u/p, entry
        // bin/tool is written to /u/p/bin/tool.
        const QByteArray target = QFile::encodeName(folder + '/' + QString::fromUtf8(archive_entry_pathname(entry)));
        archive_entry_set_pathname(entry, target.constData());
        if (const char* hard = archive_entry_hardlink(entry)) {
            // Hard link targets get the same prefix, so they name the entry already written under
            // folder.
            const QByteArray linked = QFile::encodeName(folder + '/' + QString::fromUtf8(hard));
            archive_entry_set_hardlink(entry, linked.constData());
        }
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            error = QString::fromUtf8(archive_error_string(writer.get()));
            return false;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        // Each block is written at its own offset, so gaps between blocks are kept. Folders and
        // links have no data and read ARCHIVE_EOF at once.
        while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                error = QString::fromUtf8(archive_error_string(writer.get()));
                return false;
            }
        }
        if (read != ARCHIVE_EOF) {
            error = QString::fromUtf8(archive_error_string(reader.get()));
            return false;
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            error = QString::fromUtf8(archive_error_string(writer.get()));
            return false;
        }
    }
}

} // namespace luma::updatehost
