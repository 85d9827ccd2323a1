// ComponentRecord: what the updater knows of one component: who it is, where it lives, where
// its manifest is, and the entries that manifest offered. Main thread, plain value.
#pragma once

#include "manifest.h"
#include "signature.h"

#include <QIcon>

namespace luma::updater {

struct ComponentRecord {
    QString id;
    QString name;
    QVersionNumber current_version; // null for a plugin not installed yet
    QString base_path;              // the component's folder
    QString manifest_url;
    QIcon icon;
    Manifest manifest; // empty until the manifest was read
    QByteArray signed_manifest; // the manifest's exact bytes, once its signature was checked
    QByteArray signature;       // base64, as served
    PublicKey signing_key;      // the key that signed it

    // The fragment of the manifest URL, or else the first method (by name) of the last entry.
    QString required_method() const;
    // The manifest URL up to and including its last slash: what relative step URLs resolve
    // against.
    QString base_url() const;
};

} // namespace luma::updater
