// The request types of the remote-control protocol that read or change the open project:
// ListRacks, GetRack, FireRack, SetRackEnabled and SetProperty. Main thread. Owns nothing.
//
// Each takes the request's data object and answers with a Reply; a changing request goes
// through the project's undo history as the same edit in the window would. FireRack posts
// its event to the rack's sink, as the forward-to-rack node does, and answers once the
// event is queued.
#pragma once

#include <QJsonObject>
#include <QString>

namespace luma::engine {
class Event;
class ProjectManager;
} // namespace luma::engine

namespace luma::remote {

struct Reply {
    bool ok = true;
    QJsonObject data;               // ok
    const char* code = nullptr;     // not ok: one of error::
    QString message;                // not ok

    static Reply success(QJsonObject data = {}) { return {true, std::move(data), nullptr, {}}; }
    static Reply failure(const char* code, QString message)
    {
        return {false, {}, code, std::move(message)};
    }
};

// reply as the wire has it: {"ok":true,"data":{...}} or {"ok":false,"error":{"code","message"}}.
QJsonObject reply_fields(const Reply& reply);

// Runs the request type with data on project (null while none is open).
Reply run_request(engine::ProjectManager* project, const QString& type, const QJsonObject& data);

// An event's keys and values as a JSON object of strings.
QJsonObject event_values(const engine::Event& event);

} // namespace luma::remote
