// How OBS's answers and events change the ObsModel. Main thread; pure over the model (no
// socket): each returns the names of the scenes whose item lists must now be asked for.
#pragma once

#include "obs_model.h"

#include <QByteArrayList>
#include <QJsonObject>

namespace obs {

// A successful answer to a request of this type; tag as given with the request.
QByteArrayList apply_response(ObsModel& model, const QString& request_type,
                              const QJsonObject& data, const QByteArray& tag);

// One event (op 5); unknown event types are logged (debug) and change nothing.
QByteArrayList apply_event(ObsModel& model, const QString& event_type, const QJsonObject& data);

} // namespace obs
