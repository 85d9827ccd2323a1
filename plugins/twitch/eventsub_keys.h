// The keys each EventSub source node puts in its events, read from a notification's "event"
// object. Pure; any thread. Values are strings: numbers in decimal, flags "true" or empty;
// a field the event lacks gives an empty value, never a missing key.
#pragma once

#include "source_events.h"

#include <QJsonObject>

namespace twitch {

EventKeys redemption_keys(const QJsonObject& event);
EventKeys follow_keys(const QJsonObject& event);
// ended: the train is over and carries no goal.
EventKeys hype_train_keys(const QJsonObject& event, bool ended);
// ended: the votes are in; the winner is the choice with most votes, ties joined by ", ".
EventKeys poll_keys(const QJsonObject& event, bool ended);
EventKeys prediction_keys(const QJsonObject& event);
EventKeys ad_break_keys(const QJsonObject& event);
EventKeys shoutout_keys(const QJsonObject& event);

} // namespace twitch
