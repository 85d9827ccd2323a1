/*
 * Turns one text frame into a Message, checking the JSON shape in a fixed order and filling in an
 * error code and message when a check fails. Identify frames need only a string auth. Any op other
 * than identify or request is reported as unknown. Requests need a string or number id, a string
 * type and an optional object data. A well-formed id is kept in invalid results so the client can
 * match the error response.
 */
#include "message.h"

#include <QJsonDocument>

namespace luma::remote {

namespace {

Message invalid(QJsonValue id, const char* code, QString message)
{
    Message parsed;
    parsed.id = std::move(id);
    parsed.code = code;
    parsed.message = std::move(message);
    return parsed;
}

// An id is what the client chose to match answers by: a string or a number.
bool is_id(const QJsonValue& value)
{
    return value.isString() || value.isDouble();
}

} // namespace

Message parse_message(QByteArrayView text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return invalid({}, error::invalid_json, error.errorString());
    if (!document.isObject())
        return invalid({}, error::invalid_json, QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(u"id");
    // An id of the wrong type, such as an array, becomes null rather than being echoed back.
    const QJsonValue kept_id = is_id(id) ? id : QJsonValue();
    const QJsonValue op = object.value(u"op");
    // toString gives an empty string for a missing or non-string op, so such frames reach the
    // unknown-op branch; identify is checked before the id, so its id is ignored.
    if (op.toString() == QLatin1String("identify")) {
        const QJsonValue auth = object.value(u"auth");
        if (!auth.isString())
            return invalid(kept_id, error::invalid_request, QStringLiteral("\"auth\" is not a string"));
        Message parsed;
        parsed.op = Message::identify;
        parsed.auth = auth.toString().toUtf8();
        return parsed;
    }
    if (op.toString() != QLatin1String("request"))
        return invalid(kept_id, error::unknown_op,
                       op.isString() ? QStringLiteral("unknown op \"%1\"").arg(op.toString())
                                     : QStringLiteral("\"op\" is missing or not a string"));
    if (!is_id(id))
        return invalid({}, error::invalid_request, QStringLiteral("\"id\" is not a string or a number"));
    const QJsonValue type = object.value(u"type");
    if (!type.isString())
        return invalid(id, error::invalid_request, QStringLiteral("\"type\" is not a string"));
    const QJsonValue data = object.value(u"data");
    if (!data.isUndefined() && !data.isObject())
        return invalid(id, error::invalid_request, QStringLiteral("\"data\" is not an object"));
    Message parsed;
    parsed.op = Message::request;
    parsed.id = id;
    parsed.type = type.toString();
    // An absent data gives an empty object, matching the field's default.
    parsed.data = data.toObject();
    return parsed;
}

} // namespace luma::remote
