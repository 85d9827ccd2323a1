// The parser of IrcMessage: one pass over a copy of the line that records where each field
// lies, in the order tags, prefix, command, parameters.
#include "irc_message.h"

#include <cstring>

namespace twitch {

namespace {

bool is_command_byte(char c)
{
    // Only ASCII letters and digits are accepted, so numeric replies such as "001" pass.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool has_newline(QByteArrayView line)
{
    return std::memchr(line.data(), '\r', size_t(line.size())) ||
           std::memchr(line.data(), '\n', size_t(line.size()));
}

} // namespace

class IrcParser {
public:
    // text_ views the message's own bytes_, so positions found in text_ are valid spans into the
    // stored line.
    explicit IrcParser(IrcMessage& message) : m_(message), text_(message.bytes_) {}

    std::optional<IrcError> run()
    {
        if (text_.startsWith('@')) {
            if (const auto error = tags())
                return error;
        }
        // After any tags, at_ sits just past the tag block's space. For ":tmi.twitch.tv 001 x",
        // the space is at 14 and the prefix span is {1, 13}.
        if (at_ < text_.size() && text_[at_] == ':') {
            const qsizetype space = text_.indexOf(' ', at_);
            if (space < 0)
                return IrcError::NoSpaceAfterPrefix;
            if (space == at_ + 1)
                return IrcError::EmptyPrefix;
            m_.prefix_ = {at_ + 1, space - at_ - 1};
            at_ = space + 1;
        }
        if (const auto error = command())
            return error;
        return params();
    }

private:
    std::optional<IrcError> tags()
    {
        // The tag block ends at the first space in the line. "@ " puts that space at 1, which
        // means the block declares no tags.
        const qsizetype space = text_.indexOf(' ');
        if (space < 0)
            return IrcError::NoSpaceAfterTags;
        if (space == 1)
            return IrcError::EmptyTags;
        // Chat lines carry some twenty to thirty tags.
        m_.tags_.reserve(32);
        const char* bytes = text_.data();
        // key <= space lets the last tag end at the space, and each step moves key to one byte
        // past the current tag's end. In "@a=1;b PRIVMSG" the space is at 6. The first tag has key
        // 1, "=" at 2 and end 4, giving value "1". The second has key 5, no "=" and end 6, giving
        // tag b with no value.
        for (qsizetype key = 1; key <= space;) {
            const auto* semicolon = static_cast<const char*>(std::memchr(bytes + key, ';', size_t(space - key)));
            const qsizetype end = semicolon ? semicolon - bytes : space;
            const auto* equals = static_cast<const char*>(std::memchr(bytes + key, '=', size_t(end - key)));
            add_tag(key, equals ? equals - bytes : -1, end);
            key = end + 1;
        }
        at_ = space + 1;
        return std::nullopt;
    }

    // The tag from key to end, its value after equals (-1: no value); an empty key is left out.
    void add_tag(qsizetype key, qsizetype equals, qsizetype end)
    {
        // Without "=", the whole piece is the key. An empty piece between ";"s, or one that starts
        // with "=", gives an empty key and is dropped.
        const qsizetype key_end = equals < 0 ? end : equals;
        if (key_end == key)
            return;
        IrcMessage::Tag tag{{key, key_end - key}, {}};
        // A "=" with nothing after it gives a value of size 0, which is distinct from a missing
        // value (-1).
        if (equals >= 0)
            tag.value = {equals + 1, end - equals - 1};
        m_.tags_.push_back(tag);
    }

    std::optional<IrcError> command()
    {
        // A line holding only tags and a prefix reaches the end here with end == at_, so it fails
        // as malformed.
        qsizetype end = text_.indexOf(' ', at_);
        if (end < 0)
            end = text_.size();
        if (end == at_)
            return IrcError::MalformedCommand;
        char* bytes = m_.bytes_.data();
        for (qsizetype i = at_; i < end; ++i) {
            if (!is_command_byte(bytes[i]))
                return IrcError::MalformedCommand;
            // Only bytes already checked as letters or digits reach this line. Digits and
            // upper-case letters all sort below 'a', so only lower-case letters are shifted.
            if (bytes[i] >= 'a')
                bytes[i] = char(bytes[i] - 'a' + 'A');
        }
        m_.command_ = {at_, end - at_};
        at_ = end;
        return std::nullopt;
    }

    // Each parameter follows one space; the one that begins with ":" takes the rest.
    std::optional<IrcError> params()
    {
        // at_ always sits on the space before the next parameter, or at the end of the line. After
        // "PRIVMSG", the rest " #c :hi there" gives "#c" and then the trailing "hi there".
        while (at_ < text_.size()) {
            const qsizetype start = at_ + 1;
            if (start < text_.size() && text_[start] == ':') {
                m_.params_.push_back({start + 1, text_.size() - start - 1});
                return std::nullopt;
            }
            // Two spaces in a row between middle parameters are an error; they are not read as an
            // empty parameter.
            if (start < text_.size() && text_[start] == ' ')
                return IrcError::TooManySpacesInMiddleParams;
            // A line that ends in a single space yields an empty last parameter, because start
            // then equals the size and the span is {size, 0}.
            qsizetype end = text_.indexOf(' ', start);
            if (end < 0)
                end = text_.size();
            m_.params_.push_back({start, end - start});
            at_ = end;
        }
        return std::nullopt;
    }

    IrcMessage& m_;
    QByteArrayView text_;
    qsizetype at_ = 0;
};

IrcParseResult IrcMessage::parse(QByteArrayView line)
{
    // These checks run on the caller's view, so a rejected line is never copied.
    if (has_newline(line))
        return IrcError::NewlinesInMessage;
    if (std::memchr(line.data(), '\0', size_t(line.size())))
        return IrcError::NulInMessage;
    IrcMessage message;
    // This is the single copy of the line, and every span the parser records indexes into it.
    message.bytes_ = line.toByteArray();
    message.command_ = {};
    if (const auto error = IrcParser(message).run())
        return *error;
    return message;
}

} // namespace twitch
