/*
 * Fetches one update payload into a file and accepts it only after reading the file back. download
 * refuses disallowed URLs and truncates the target. receive then waits in a local event loop,
 * writing each chunk until the expected size is overrun, a write fails, or the run's deadline
 * fires. check_on_disk finally compares the file's size and SHA-256 with the step, and on any
 * failure the partial file is removed.
 */
#include "download.h"

#include "updater/url_policy.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cerrno>
#include <memory>

namespace luma::updatehost {

namespace {

// Says why writing file failed, right after it did: the system's reason (a full disk) is
// the one worth showing.
QString write_failure(const QFile& file)
{
    return QStringLiteral("cannot write %1: %2").arg(file.fileName(), errno ? qt_error_string(errno) : file.errorString());
}

// Receives the reply into file; says why it failed, or nothing.
QString receive(QNetworkAccessManager& network, const updater::Step& step, QFile& file, const Limits& limits)
{
    const QString url = step.url.toString();
    std::unique_ptr<QNetworkReply> reply(updater::policed_get(network, QNetworkRequest(step.url), limits.stall_ms));
    QString problem;
    qint64 received = 0;
    QEventLoop loop;
    // Shared by readyRead and the final drain below. Problem keeps the first failure, and once it
    // is set no further chunk is written.
    const auto take = [&] {
        // An error page is not the payload; the reply's error says what happened.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // Counting every byte lets an oversized body stop early: with step.size 1000, chunks of
        // 600 and 600 reach 1200 and abort before the second is written.
        if (received > step.size)
            problem = QStringLiteral("%1 is larger than %2 bytes").arg(url).arg(step.size);
        else if (file.write(chunk) != chunk.size())
            problem = write_failure(file);
        if (!problem.isEmpty())
            reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (problem.isEmpty())
            take();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer whole;
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
        problem = QStringLiteral("%1: the update took too long").arg(url);
        reply->abort();
    });
    // The deadline covers the whole run, so this download only gets what is left of it.
    whole.start(std::chrono::milliseconds(limits.whole.remainingTime()));
    if (!reply->isFinished())
        loop.exec();
    // Bytes that arrived after the last readyRead are still in the reply's buffer; this drains
    // them.
    if (problem.isEmpty() && reply->error() == QNetworkReply::NoError)
        take();
    // Problem is checked before the reply's error because an abort from take or the timer also
    // sets that error, and the recorded reason is the clearer one.
    if (!problem.isEmpty())
        return problem;
    if (reply->error() != QNetworkReply::NoError)
        return updater::failure_of(*reply);
    // Flushing and then closing surfaces buffered write errors, such as a full disk, before the
    // file is hashed.
    if (!file.flush())
        return write_failure(file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        return write_failure(file);
    return {};
}

// What the file on disk holds is what gets installed, so that is what is checked.
QString check_on_disk(const updater::Step& step, const QString& path)
{
    const QString url = step.url.toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1 back: %2").arg(path, file.errorString());
    // Size is compared before hashing, so a wrong-length file is refused without reading it
    // through.
    if (file.size() != step.size)
        return QStringLiteral("%1 has %2 bytes, not %3").arg(url).arg(file.size()).arg(step.size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QStringLiteral("cannot read %1 back: %2").arg(path, file.errorString());
    if (hash.result().toHex() != step.sha256)
        return QStringLiteral("%1 does not match its sha256").arg(url);
    return {};
}

} // namespace

bool download(QNetworkAccessManager& network, const updater::Step& step, const QString& path, const Limits& limits,
              QString& error)
{
    if (!updater::is_allowed_url(step.url)) {
        error = QStringLiteral("%1: %2").arg(step.url.toString(), updater::url_refusal());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    error = receive(network, step, file, limits);
    // Closed before check_on_disk reopens it by path, and before a failure removes it.
    file.close();
    if (error.isEmpty())
        error = check_on_disk(step, path);
    if (error.isEmpty())
        return true;
    QFile::remove(path);
    return false;
}

} // namespace luma::updatehost
