// Plan: the hand-off manifest the program gives the update host, read into the steps to
// carry out per component. Pure functions.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace luma::updatehost {

struct Step {
    enum Kind { download, extract, run };
    Kind kind = download;
    QUrl url;            // download: resolved against the component's base URL
    QString destination; // download and extract: relative to the component's folder
    QByteArray sha256;   // download: lower-case hex
    qint64 size = 0;     // download
};

struct Component {
    QString name;
    QString base_path;
    std::vector<Step> steps;
};

struct Plan {
    QString return_to;
    std::vector<Component> components;
};

// Reads the hand-off manifest; on failure returns nothing and says why in error.
std::optional<Plan> read_plan(const QByteArray& json, QString& error);

// Whether relative names a place inside its folder: not absolute, no "..".
bool is_inside(const QString& relative);

} // namespace luma::updatehost
