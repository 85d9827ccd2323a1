// A drop-down over names that come and go (sound outputs, voices), kept by name: a chosen
// name that is not there now stays chosen and is shown as not connected. The page's select
// stores a number per name, the saved project the name itself. Main thread.
#pragma once

#include "luma.h"

#include <QByteArray>
#include <QByteArrayList>

namespace luma::nodes {

class NamedChoice {
public:
    explicit NamedChoice(const char* key) : key_(key) {}

    // Declares the select: default_text (the empty name) first, then names, then the chosen
    // name when names lack it, as absent_key's translation of it. Returns the chosen name.
    const QByteArray& pick(luma_ui* ui, const char* label, const char* default_text,
                           const QByteArrayList& names, const char* absent_key);
    // The stored name becomes the select's number (a page may then show it).
    void load(luma_store* store);
    void save(luma_store* store) const;

    // Empty: the default.
    const QByteArray& chosen() const { return chosen_; }

private:
    const char* key_;
    QByteArray chosen_;
};

} // namespace luma::nodes
