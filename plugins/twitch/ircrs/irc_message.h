// IrcMessage: one IRC line with IRCv3 tags, its parser and its serialiser.
//
// Pure: no event loop or sockets; any thread, one message per thread at a time. A parsed
// message keeps one copy of its line and reads every field from it, so parsing allocates
// once for the line and once for each of the two field tables; prefix, command and parameters
// are views valid while the message lives, tag values are unescaped into a copy on request.
//
// Why the serialiser writes a parameter that begins with ":" in the trailing form: written as
// it stands the receiver would read it as the trailing parameter and drop the colon, so a chat
// line ":)" would arrive as ")". Callers therefore pass a chat text as it is, never with a
// colon of their own.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>

#include <optional>
#include <variant>
#include <vector>

namespace twitch {

enum class IrcError : unsigned char {
    NewlinesInMessage,
    NoSpaceAfterTags,
    EmptyTags,
    NoSpaceAfterPrefix,
    EmptyPrefix,
    MalformedCommand,
    TooManySpacesInMiddleParams,
    NulInMessage,
};

// The text logged for error, "(error: …)".
const char* error_text(IrcError error);

// text with every CR, LF and NUL made a space: what may stand inside one IRC line, so that a
// text from outside (a chat-say message, a login) can never end the line or start another.
QByteArray line_safe(QByteArrayView text);

class IrcMessage;
using IrcParseResult = std::variant<IrcMessage, IrcError>;

class IrcMessage {
public:
    // Tag keys with their unescaped values; a key written without "=" has no value.
    using Tags = QMap<QByteArray, std::optional<QByteArray>>;

    IrcMessage() = default;
    // A message to send: no tags, no prefix, the command as given.
    explicit IrcMessage(QByteArrayView command);
    void add_param(QByteArrayView param);

    // Parses one line given without its CR LF; CR, LF or NUL in it is an error. The command's letters become upper case; a tag
    // with an empty key is left out; when a key comes twice, the later value counts.
    static IrcParseResult parse(QByteArrayView line);

    bool has_tag(QByteArrayView key) const;
    std::optional<QByteArray> tag(QByteArrayView key) const;
    Tags tags() const;
    std::optional<QByteArrayView> prefix() const;
    QByteArrayView command() const;
    qsizetype param_count() const { return qsizetype(params_.size()); }
    // Empty when index is out of range.
    QByteArrayView param(qsizetype index) const;

    // The line without CR LF; CR, LF and NUL in any field become spaces. Only the last
    // parameter may be empty, hold a space or begin with ":"; an earlier one that does is
    // written as the trailing one and ends the line.
    QByteArray serialise() const;

private:
    friend class IrcParser;

    // A slice of bytes_; size -1 is "absent".
    struct Span {
        qsizetype at = 0;
        qsizetype size = -1;
    };
    struct Tag {
        Span key;
        Span value;
    };

    QByteArrayView view(Span span) const { return QByteArrayView(bytes_).sliced(span.at, span.size); }
    // The tag with this key that counts (the last one), or null.
    const Tag* find_tag(QByteArrayView key) const;

    QByteArray bytes_;
    std::vector<Tag> tags_;
    Span prefix_;
    Span command_{0, 0};
    std::vector<Span> params_;
};

} // namespace twitch
