/*
 * Keeps one translator function for the process; tr_text falls back to the key itself when none is
 * installed.
 */
#include "texts.h"

namespace luma::lui {

namespace {

Translator installed = nullptr;

} // namespace

void set_translator(Translator translator)
{
    installed = translator;
}

QString tr_text(const char* key)
{
    return installed ? installed(key) : QString::fromUtf8(key);
}

} // namespace luma::lui
