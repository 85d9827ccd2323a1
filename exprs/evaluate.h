// Evaluation of expression templates: ordinary text in which brace groups name keys whose
// values take their place ("Hello {user}!"). A group is evaluated before it is looked up, so
// keys can be built from values ("{item{n}}"); values are never evaluated again. A backslash
// makes the next character plain text. Evaluation never fails: every template yields a string.
//
// Pure: any thread; lookup is called synchronously on the calling thread. The result is owned
// by the caller and given back with release. Bytes that are not UTF-8, in the template or in
// a value, are passed through unchanged rather than rejected or replaced.
#pragma once

namespace luma::exprs {

// The value of key in context; evaluate copies it at once. Null is read as the empty string.
using Lookup = const char* (*)(void* context, const char* key);

// Returns: owned by the caller; free with release. A null text is the empty template.
char* evaluate(const char* text, Lookup lookup, void* context);
// Frees a result of evaluate; null does nothing.
void release(char* result);

} // namespace luma::exprs
