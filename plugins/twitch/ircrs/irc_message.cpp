/*
 * Implements the IrcMessage accessors and serialiser over one byte array, with spans that point
 * into it. A message built for sending grows that array by appending the command and then each
 * parameter, with no separators between them; a parsed message holds the whole line. Tag values
 * stay escaped in the array and are unescaped on each read. serialise escapes them again, keeps
 * only the last value of each key, and passes the output through line_safe so the result is always
 * a single line.
 */
#include "irc_message.h"

#include "tag_escapes.h"

#include <QSet>

namespace twitch {

namespace {

QByteArray unescaped(QByteArrayView raw)
{
    QByteArray value;
    append_unescaped(value, raw);
    return value;
}

} // namespace

const char* error_text(IrcError error)
{
    switch (error) {
    case IrcError::NewlinesInMessage: return "(error: newlines in message)";
    case IrcError::NoSpaceAfterTags: return "(error: no space after tags)";
    case IrcError::EmptyTags: return "(error: empty tags declaration)";
    case IrcError::NoSpaceAfterPrefix: return "(error: no space after prefix)";
    case IrcError::EmptyPrefix: return "(error: empty prefix declaration)";
    case IrcError::MalformedCommand: return "(error: malformed command)";
    case IrcError::TooManySpacesInMiddleParams: return "(error: too many spaces in middle params)";
    case IrcError::NulInMessage: return "(error: NUL in message)";
    }
    // Reached only for a value outside the enumerators, because every case above returns.
    return "(error)";
}

QByteArray line_safe(QByteArrayView text)
{
    QByteArray safe = text.toByteArray();
    for (char& c : safe)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return safe;
}

// bytes_ starts out as the command alone, so the command span covers the whole array.
IrcMessage::IrcMessage(QByteArrayView command) : bytes_(command.toByteArray()), command_{0, command.size()} {}

void IrcMessage::add_param(QByteArrayView param)
{
    // The span is recorded before the append, so its start is the old size. Command "PRIVMSG"
    // followed by param "#c" gives bytes "PRIVMSG#c" and the span {7, 2}.
    params_.push_back({bytes_.size(), param.size()});
    bytes_.append(param);
}

const IrcMessage::Tag* IrcMessage::find_tag(QByteArrayView key) const
{
    // The search runs from the back so that, among duplicate keys, the last one is found.
    for (auto tag = tags_.rbegin(); tag != tags_.rend(); ++tag) {
        if (view(tag->key) == key)
            return &*tag;
    }
    return nullptr;
}

bool IrcMessage::has_tag(QByteArrayView key) const
{
    return find_tag(key) != nullptr;
}

std::optional<QByteArray> IrcMessage::tag(QByteArrayView key) const
{
    const Tag* tag = find_tag(key);
    // A tag written without "=" has value size -1 and yields nothing here, just like a missing
    // tag; has_tag is what tells the two apart.
    if (!tag || tag->value.size < 0)
        return std::nullopt;
    return unescaped(view(tag->value));
}

IrcMessage::Tags IrcMessage::tags() const
{
    Tags all;
    // A later duplicate replaces the earlier one.
    for (const Tag& tag : tags_) {
        all.insert(view(tag.key).toByteArray(),
                   tag.value.size < 0 ? std::nullopt : std::optional(unescaped(view(tag.value))));
    }
    return all;
}

std::optional<QByteArrayView> IrcMessage::prefix() const
{
    if (prefix_.size < 0)
        return std::nullopt;
    return view(prefix_);
}

QByteArrayView IrcMessage::command() const
{
    return view(command_);
}

QByteArrayView IrcMessage::param(qsizetype index) const
{
    if (index < 0 || index >= param_count())
        return {};
    return view(params_[size_t(index)]);
}

QByteArray IrcMessage::serialise() const
{
    QByteArray line;
    line.reserve(bytes_.size() + 16 + 2 * param_count());
    // Only the last occurrence of a key is written. Found in one pass from the back: a line
    // of thousands of tags must not cost a search per tag.
    std::vector<bool> counts(tags_.size());
    QSet<QByteArrayView> seen;
    // counts[i] ends up true only for the last occurrence of each key: walking backwards, a key is
    // marked the first time it is met. Keys a, b, a give false, true, true.
    for (size_t i = tags_.size(); i-- > 0;) {
        const QByteArrayView key = view(tags_[i].key);
        counts[i] = !seen.contains(key);
        seen.insert(key);
    }
    bool first_tag = true;
    for (size_t i = 0; i < tags_.size(); ++i) {
        if (!counts[i])
            continue;
        line.append(first_tag ? '@' : ';');
        first_tag = false;
        line.append(view(tags_[i].key));
        if (tags_[i].value.size >= 0) {
            line.append('=');
            // The stored value is still escaped, so it is unescaped and then escaped again instead
            // of being copied as it stands.
            append_escaped(line, unescaped(view(tags_[i].value)));
        }
    }
    if (!first_tag)
        line.append(' ');
    if (prefix_.size >= 0)
        line.append(':').append(view(prefix_)).append(' ');
    line.append(command());
    for (const Span& span : params_) {
        // Made safe first: a line break that became a space makes the parameter a trailing one.
        const QByteArray param = line_safe(view(span));
        // An empty parameter, or one that holds a space or starts with ":", can only be written as
        // the trailing parameter. Nothing may follow a trailing parameter, so any remaining
        // parameters are dropped.
        if (param.isEmpty() || param.contains(' ') || param.startsWith(':')) {
            line.append(" :").append(param);
            break;
        }
        line.append(' ').append(param);
    }
    // Applied to the whole line as well, to cover tag keys, the prefix and the command, which the
    // steps above leave as they are.
    return line_safe(line);
}

} // namespace twitch
