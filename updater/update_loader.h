// UpdateLoader: fetches the manifest of every component that names one, one GET each, no
// retry, and keeps the records whose manifest was valid. Main thread.
// Signals: finished once no request is outstanding (at once when there was none to send).
#pragma once

#include "component_record.h"

#include <QObject>
#include <QStringList>

namespace luma::updater {

class UpdateLoader : public QObject {
    Q_OBJECT
public:
    explicit UpdateLoader(std::vector<ComponentRecord> records, QObject* parent = nullptr);

    void start();
    int outstanding() const { return outstanding_; }
    // The records whose manifest arrived and was valid, in the order given.
    std::vector<ComponentRecord> take_loaded();
    // Why each other manifest was not had, one line per component in the user's words
    // ("<name>: <reason>").
    QStringList failures() const { return failures_; }

signals:
    void finished();

private:
    void received(size_t index, const QByteArray& body);
    void fail(size_t index, const QString& reason);
    void request_done();

    std::vector<ComponentRecord> records_;
    std::vector<bool> loaded_;
    QStringList failures_;
    int outstanding_ = 0;
};

} // namespace luma::updater
