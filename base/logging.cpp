/*
 * Keeps one process-wide log state behind a mutex. setup_logging prunes old files, opens a new
 * file named by the UTC time and installs handle_message in front of the previous handler.
 * handle_message writes each non-debug message to the file and the listener, then passes every
 * message on. stop_logging restores that handler and closes the file.
 */
#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace luma::base {

namespace {

constexpr qsizetype kept_logs = 25;

struct Log {
    QMutex mutex;
    QFile file;
    QString path;
    QtMessageHandler previous = nullptr;
    std::function<void(QtMsgType, const QString&)> listener;
};

Log& log()
{
    static Log instance;
    return instance;
}

void handle_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Log& state = log();
    // Debug messages skip the file and the listener but still reach the previous handler below.
    if (type != QtDebugMsg) {
        const QByteArray line = qFormatLogMessage(type, context, text).toUtf8() + '\n';
        // One whole line per message, whichever thread logs it.
        const QMutexLocker lock(&state.mutex);
        if (state.file.isOpen()) {
            state.file.write(line);
            state.file.flush();
        }
        if (state.listener)
            state.listener(type, text);
    }
    if (state.previous)
        state.previous(type, context, text);
}

void remove_old_logs(const QDir& folder)
{
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Time);
    // Files come newest first (QDir::Time), so indexes from kept_logs on are the oldest: with 30
    // files, the 5 oldest go. This runs before the new file opens, so 25 older files stay beside
    // it.
    for (qsizetype i = kept_logs; i < files.size(); ++i)
        QFile::remove(files[i].absoluteFilePath());
}

} // namespace

void setup_logging(const QString& logs_dir)
{
    Log& state = log();
    qSetMessagePattern(QString::fromLatin1(message_pattern));
    const QDir folder(logs_dir);
    if (folder.mkpath(QStringLiteral("."))) {
        remove_old_logs(folder);
        const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        const QMutexLocker lock(&state.mutex);
        state.path = folder.filePath(name + QStringLiteral(".txt"));
        state.file.setFileName(state.path);
        // Only the owner may read and write the log; a failed open clears path, so
        // current_log_path reports none.
        if (state.file.open(QIODevice::WriteOnly | QIODevice::Append))
            state.file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        else
            state.path.clear();
    }
    state.previous = qInstallMessageHandler(handle_message);
}

void stop_logging()
{
    Log& state = log();
    qInstallMessageHandler(state.previous);
    const QMutexLocker lock(&state.mutex);
    state.previous = nullptr;
    state.file.close();
    state.path.clear();
}

void set_log_listener(std::function<void(QtMsgType, const QString&)> listener)
{
    Log& state = log();
    const QMutexLocker lock(&state.mutex);
    state.listener = std::move(listener);
}

QString current_log_path()
{
    Log& state = log();
    const QMutexLocker lock(&state.mutex);
    return state.path;
}

} // namespace luma::base
