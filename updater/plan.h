// Plan: what may be installed, read the same way by the updater (before the user accepts) and
// by the update host (before it touches anything): the steps of one install method, the
// hand-off manifest that carries them per component, and the names they may use. Pure
// functions, any thread.
//
// Why one reader for both: a manifest the updater accepted but the host refused used to close
// the program for nothing and offer the same update at the next start.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace luma::updater {

struct Step {
    enum Kind { download, extract, run };
    Kind kind = download;
    QUrl url;            // download: resolved against the component's base URL
    QString destination; // download and extract: relative to the component's folder
    QByteArray sha256;   // download: lower-case hex
    qint64 size = 0;     // download
};

struct Component {
    QString id;
    QString name;
    QString version;
    QString base_path;
    QJsonArray raw_steps; // as the manifest gave them
    std::vector<Step> steps;
    QString manifest_file;  // the signed manifest, in the hand-off folder
    QString signature_file; // its signature, beside it
    QByteArray public_key;  // base64: the key that signed it
};

struct Plan {
    QString return_to;
    std::vector<Component> components;
};

// Reads the steps of one install method; relative download addresses resolve against base.
// On failure returns nothing and says which step and why in error ("[1]: sha256 is not 64
// hexadecimal digits").
std::optional<std::vector<Step>> read_steps(const QJsonArray& steps, const QUrl& base, QString& error);

// Reads the hand-off manifest into plan. On failure says why in error; plan.return_to is
// filled whenever the document names it, so a refused hand-off still restarts the program.
bool read_plan(const QByteArray& json, Plan& plan, QString& error);

// Whether relative names a place inside its folder: not absolute, no "..".
bool is_inside(const QString& relative);

// Whether id is a reverse-domain component id ("io.example.plugin"): it names a folder, so
// it can never be empty, a path or "..".
bool is_component_id(const QString& id);

} // namespace luma::updater
