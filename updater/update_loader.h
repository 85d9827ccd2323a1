// UpdateLoader: fetches the manifest of every component that names one, with its signature,
// one GET each, no retry, and keeps the records whose manifest is trusted (manifest_trust.h)
// and valid. Main thread. Borrows the settings (pinned keys, last sequences).
// Signals: finished once no request is outstanding (at once when there was none to send).
#pragma once

#include "component_record.h"

#include <QObject>
#include <QStringList>

class QSettings;

namespace luma::updater {

class UpdateLoader : public QObject {
    Q_OBJECT
public:
    // program_keys: the keys trusted to sign the program's own manifest.
    UpdateLoader(std::vector<ComponentRecord> records, QList<PublicKey> program_keys, QSettings& settings,
                 QObject* parent = nullptr);

    void start();
    int outstanding() const { return outstanding_; }
    // The records whose manifest arrived and was valid, in the order given.
    std::vector<ComponentRecord> take_loaded();
    // Why each component that was left out was left out, one line each in words for the user
    // ("<name>: Could not get the manifest: ...").
    const QStringList& failures() const { return failures_; }

signals:
    void finished();

private:
    // What has arrived for one component, until both its requests are done.
    struct Fetched {
        QByteArray body;
        QByteArray signature;
        int waiting = 0;
        bool failed = false;
    };

    void arrived(size_t index);
    void fail(size_t index, const QString& reason);

    std::vector<ComponentRecord> records_;
    std::vector<bool> loaded_;
    std::vector<Fetched> fetched_;
    QList<PublicKey> program_keys_;
    QSettings& settings_;
    int outstanding_ = 0;
    QStringList failures_;
};

} // namespace luma::updater
