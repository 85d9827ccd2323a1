#include "extract.h"

#include "plan.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace luma::updatehost {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Whether a link named name with target target (as stored) stays inside the folder.
bool link_stays_inside(const QString& name, const QString& target)
{
    if (target.startsWith('/'))
        return false;
    const QString resolved = QDir::cleanPath(QFileInfo(QStringLiteral("/root/") + name).path() + '/' + target);
    return resolved == QLatin1String("/root") || resolved.startsWith(QLatin1String("/root/"));
}

QString entry_problem(archive_entry* entry)
{
    const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                               : archive_entry_pathname(entry));
    if (name.isEmpty() || !is_inside(name))
        return QStringLiteral("entry %1 would land outside the destination").arg(name);
    if (const char* hard = archive_entry_hardlink(entry); hard && !is_inside(QString::fromUtf8(hard)))
        return QStringLiteral("hard link %1 points outside the destination").arg(name);
    if (const char* soft = archive_entry_symlink(entry); soft && !link_stays_inside(name, QString::fromUtf8(soft)))
        return QStringLiteral("link %1 points outside the destination").arg(name);
    return {};
}

} // namespace

bool extract_archive(const QString& archive_path, const QString& folder, QString& error)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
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
    for (;;) {
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF)
            return true;
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            error = QString::fromUtf8(archive_error_string(reader.get()));
            return false;
        }
        error = entry_problem(entry);
        if (!error.isEmpty())
            return false;
        const QByteArray target = QFile::encodeName(folder + '/' + QString::fromUtf8(archive_entry_pathname(entry)));
        archive_entry_set_pathname(entry, target.constData());
        if (const char* hard = archive_entry_hardlink(entry)) {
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
        archive_write_finish_entry(writer.get());
    }
}

} // namespace luma::updatehost
