/*
 * Derives from the manifest URL which method of an entry to use and what relative step URLs
 * resolve against.
 */
#include "component_record.h"

#include <QUrl>

namespace luma::updater {

QString ComponentRecord::required_method() const
{
    const QUrl url(manifest_url);
    // For example, ".../m.json#zip" requires method "zip".
    if (url.hasFragment())
        return url.fragment();
    if (manifest.entries.empty() || manifest.entries.back().methods.isEmpty())
        return {};
    return manifest.entries.back().methods.firstKey();
}

QString ComponentRecord::base_url() const
{
    return QUrl(manifest_url)
        .adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace luma::updater
