#include "interned.h"

#include <QHashFunctions>

#include <mutex>
#include <unordered_set>

namespace luma::model {

const QString& interned(const QString& text)
{
    static std::mutex mutex;
    // A node-based set: an element keeps its address while others are added.
    struct Hash {
        size_t operator()(const QString& text) const { return qHash(text); }
    };
    static std::unordered_set<QString, Hash> texts;
    const std::lock_guard lock(mutex);
    return *texts.insert(text).first;
}

} // namespace luma::model
