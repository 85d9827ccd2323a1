#include "irc_message.h"

#include "tag_escapes.h"

namespace twitch {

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
    }
    return "(error)";
}

IrcMessage::IrcMessage(QByteArrayView command) : bytes_(command.toByteArray()), command_{0, command.size()} {}

void IrcMessage::add_param(QByteArrayView param)
{
    params_.push_back({bytes_.size(), param.size()});
    bytes_.append(param);
}

const IrcMessage::Tag* IrcMessage::find_tag(QByteArrayView key) const
{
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
    if (!tag || tag->value.size < 0)
        return std::nullopt;
    QByteArray value;
    append_unescaped(value, view(tag->value));
    return value;
}

IrcMessage::Tags IrcMessage::tags() const
{
    Tags all;
    for (const Tag& tag : tags_)
        all.insert(view(tag.key).toByteArray(), this->tag(view(tag.key)));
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
    bool first_tag = true;
    QByteArray value;
    for (const Tag& tag : tags_) {
        // Only the occurrence that counts is written.
        if (find_tag(view(tag.key)) != &tag)
            continue;
        line.append(first_tag ? '@' : ';');
        first_tag = false;
        line.append(view(tag.key));
        if (tag.value.size >= 0) {
            value.clear();
            append_unescaped(value, view(tag.value));
            line.append('=');
            append_escaped(line, value);
        }
    }
    if (!first_tag)
        line.append(' ');
    if (prefix_.size >= 0)
        line.append(':').append(view(prefix_)).append(' ');
    line.append(command());
    for (const Span& span : params_) {
        const QByteArrayView param = view(span);
        if (param.isEmpty() || param.contains(' ') || param.startsWith(':')) {
            line.append(" :").append(param);
            break;
        }
        line.append(' ').append(param);
    }
    return line;
}

} // namespace twitch
