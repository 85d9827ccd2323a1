/*
 * Parses one companion text message into a WireMessage, turning each failure into a status plus a
 * text for logging, and builds the highlight command sent back.
 */
#include "wire_message.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace streamdeck {

WireMessage parse_wire_message(QByteArrayView text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    // Valid JSON that is not an object, such as [1,2], parses with NoError, so the fixed reason
    // "not an object" is used.
    if (!document.isObject()) {
        const QByteArray why = error.error != QJsonParseError::NoError
                                   ? error.errorString().toUtf8()
                                   : QByteArrayLiteral("not an object");
        return {WireMessage::not_an_object, {}, {}, why};
    }
    const QJsonObject object = document.object();
    const QByteArray type = object.value(u"type").toString().toUtf8();
    const QByteArray key = object.value(u"key").toString().toUtf8();
    const QByteArray title = object.value(u"title").toString().toUtf8();
    WireMessage::Status status;
    // The type is checked before the key: {"type":"ping"} gives unknown_type with "ping" as its
    // error, whether or not it has a key.
    if (type == "set_title")
        status = WireMessage::set_title;
    else if (type == "activate")
        status = WireMessage::activate;
    else
        return {WireMessage::unknown_type, {}, {}, type};
    if (key.isEmpty())
        return {WireMessage::no_key, {}, {}, type};
    return {status, key, title, {}};
}

QByteArray highlight_message(bool on)
{
    const QJsonObject object{{"type", on ? "highlight" : "unhighlight"}};
    // The object holds only the type field, for example "highlight" when on is true.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace streamdeck
