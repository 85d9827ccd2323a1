// The frames a remote-control client sends: one JSON object per websocket text message. A
// pure parser over bytes; any thread.
//
// {"op":"identify","auth":A} answers the server's hello; {"op":"request","id":ID,"type":T,
// "data":{...}} asks for one thing. A frame that is not such an object parses as invalid,
// with the error code and message the client is answered with, and the request's id when it
// had one, so that the answer can still be matched.
#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace luma::remote {

// The error codes of a response, as they go on the wire.
namespace error {
inline constexpr const char* invalid_json = "InvalidJson";
inline constexpr const char* unknown_op = "UnknownOp";
inline constexpr const char* invalid_request = "InvalidRequest";
inline constexpr const char* unknown_type = "UnknownType";
inline constexpr const char* invalid_value = "InvalidValue";
inline constexpr const char* not_found = "NotFound";
inline constexpr const char* ambiguous = "Ambiguous";
inline constexpr const char* no_project = "NoProject";
inline constexpr const char* rate_limited = "RateLimited";
} // namespace error

struct Message {
    enum Op { identify, request, invalid };

    Op op = invalid;
    QJsonValue id;      // request, and invalid when the frame had one; null otherwise
    QString type;       // request
    QJsonObject data;   // request ({} when absent)
    QByteArray auth;    // identify
    const char* code = nullptr; // invalid: one of error::
    QString message;    // invalid: why, in words
};

Message parse_message(QByteArrayView text);

} // namespace luma::remote
