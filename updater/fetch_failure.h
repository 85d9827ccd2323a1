// Fetch failures in the user's words: why a manifest could not be had, for the window that
// reports a check or a plugin installation. Pure functions over the reply's outcome, main
// thread (the texts are the application's translations).
#pragma once

#include <QNetworkReply>
#include <QString>

namespace luma::updater {

// The refusal of an address the URL policy does not allow.
QString refused_address_text();
// Why a GET of url ended with error; errorString is Qt's own wording, used for errors
// without a text of their own.
QString fetch_failure_text(QNetworkReply::NetworkError error, const QUrl& url, const QString& error_string);
// A manifest that arrived but breaks a rule (refusal says which).
QString invalid_manifest_text(const QString& refusal);

} // namespace luma::updater
