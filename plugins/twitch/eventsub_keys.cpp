/*
 * Turns the "event" object of an EventSub notification into the string keys a source node fires,
 * with one function per kind of event. Small readers fetch text, decimal numbers, nested object
 * lists and choice titles, and the poll reader picks the most-voted choices. Every key is present
 * in the result, empty when its field is missing.
 */
#include "eventsub_keys.h"

#include <QJsonArray>

namespace twitch {

namespace {

// A missing or non-string field gives an empty value.
QByteArray text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toUtf8();
}

// Twitch sends counts as JSON numbers; a string holding one is read too.
QByteArray number(const QJsonObject& object, const char* key)
{
    // A missing value, or one of another JSON type, gives an empty value; a string that is not a
    // number reads as "0", because toLongLong gives 0 for it.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        return QByteArray::number(value.toInteger());
    return value.isString() ? QByteArray::number(value.toString().toLongLong()) : QByteArray();
}

// Joins the titles in the order given, so choices "Lava" and "Ice" give "Lava, Ice"; no choices
// give an empty value.
QByteArray titles(const QList<QJsonObject>& choices)
{
    QByteArrayList found;
    for (const QJsonObject& choice : choices)
        found << text(choice, "title");
    return found.join(", ");
}

// A missing key or a non-array gives no objects; an element that is not an object becomes an empty
// one.
QList<QJsonObject> objects(const QJsonObject& object, const char* key)
{
    QList<QJsonObject> found;
    for (const QJsonValue& value : object.value(QLatin1String(key)).toArray())
        found << value.toObject();
    return found;
}

// Keeps every choice tied for the highest vote count, in order. With votes 3, 5, 5, 2, the first 5
// clears the list and the second joins it, leaving the second and third choices. A choice with
// zero votes never counts, so a poll nobody voted on has no winner.
QList<QJsonObject> most_voted(const QList<QJsonObject>& choices)
{
    QList<QJsonObject> best;
    qint64 most = 0;
    for (const QJsonObject& choice : choices) {
        const qint64 votes = choice.value(QLatin1String("votes")).toInteger();
        if (votes > most)
            best.clear();
        if (votes >= most && votes > 0)
            best << choice;
        most = qMax(most, votes);
    }
    return best;
}

} // namespace

EventKeys redemption_keys(const QJsonObject& event)
{
    const QJsonObject reward = event.value(QLatin1String("reward")).toObject();
    return {{"twitch reward title", text(reward, "title")},
            {"twitch reward id", text(reward, "id")},
            {"twitch reward cost", number(reward, "cost")},
            {"twitch name", text(event, "user_name")},
            {"twitch login", text(event, "user_login")},
            {"twitch user id", text(event, "user_id")},
            {"twitch user input", text(event, "user_input")},
            {"twitch redemption id", text(event, "id")}};
}

EventKeys follow_keys(const QJsonObject& event)
{
    return {{"twitch name", text(event, "user_name")},
            {"twitch login", text(event, "user_login")},
            {"twitch user id", text(event, "user_id")}};
}

EventKeys hype_train_keys(const QJsonObject& event, bool ended)
{
    return {{"twitch hype train level", number(event, "level")},
            {"twitch hype train total", number(event, "total")},
            {"twitch hype train goal", ended ? QByteArray() : number(event, "goal")}};
}

EventKeys poll_keys(const QJsonObject& event, bool ended)
{
    const QList<QJsonObject> choices = objects(event, "choices");
    return {{"twitch poll title", text(event, "title")},
            {"twitch poll choices", titles(choices)},
            {"twitch poll winner", ended ? titles(most_voted(choices)) : QByteArray()}};
}

EventKeys prediction_keys(const QJsonObject& event)
{
    // The outcome is the title of the outcome whose id equals winning_outcome_id; with no winning
    // id nothing matches and the outcome stays empty.
    const QByteArray winner = text(event, "winning_outcome_id");
    QByteArray outcome;
    for (const QJsonObject& candidate : objects(event, "outcomes"))
        if (!winner.isEmpty() && text(candidate, "id") == winner)
            outcome = text(candidate, "title");
    // A canceled prediction blanks the outcome even when a winner is named, and sets the flag to
    // "true".
    const bool canceled = text(event, "status") == "canceled";
    return {{"twitch prediction title", text(event, "title")},
            {"twitch prediction outcome", canceled ? QByteArray() : outcome},
            {"twitch prediction canceled?", canceled ? QByteArray("true") : QByteArray()}};
}

EventKeys ad_break_keys(const QJsonObject& event)
{
    // Only a JSON true sets the flag; a missing value or one of another type leaves it empty.
    return {{"twitch ad seconds", number(event, "duration_seconds")},
            {"twitch ad automatic?", event.value(QLatin1String("is_automatic")).toBool() ? "true" : ""}};
}

EventKeys shoutout_keys(const QJsonObject& event)
{
    // These keys name the broadcaster who gave the shoutout, under the same key names the follow
    // and redemption keys use for the viewer.
    return {{"twitch name", text(event, "from_broadcaster_user_name")},
            {"twitch login", text(event, "from_broadcaster_user_login")},
            {"twitch viewer count", number(event, "viewer_count")}};
}

} // namespace twitch
