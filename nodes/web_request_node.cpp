/*
 * Sends one HTTP request per event, with the URL, headers and body evaluated against the event.
 * Each reply is tracked in calls_ with a clone of the event, and its body is gathered as it
 * arrives. finish closes the call, either on completion or after the timeout timer aborts it.
 * pass_on writes the status, error, body and top-level JSON fields into the event and hands it to
 * the parent. Every log line goes through the secret masks.
 */
#include "action_nodes.h"

#include "event_text.h"
#include "secret_mask.h"
#include "timing_nodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSysInfo>

#include <array>

namespace luma::nodes {

namespace {

// The method select stores an index into this list, so 0 is GET.
constexpr std::array<const char*, 5> methods{"GET", "POST", "PUT", "PATCH", "DELETE"};

// The address after expressions; spaces and other characters a user types are encoded.
QUrl address(const QByteArray& text, luma_event* event)
{
    // The text is trimmed, and tolerant mode repairs typed characters such as spaces.
    return QUrl(QString::fromUtf8(evaluate(text, event)).trimmed(), QUrl::TolerantMode);
}

// The "Name: value" lines of the headers field, each value an expression. A line break an
// event value brings in would start a header of its own; it becomes a space.
QList<std::pair<QByteArray, QByteArray>> header_lines(const QByteArray& text, luma_event* event)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    for (const QByteArray& line : text.split('\n')) {
        // A line without a colon gives -1, so first(0) leaves the name empty and the line is
        // skipped; so is a line starting with a colon. For example, "Authorization: Bearer {t}"
        // gives the name "Authorization" and the evaluated "Bearer …".
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.first(std::max<qsizetype>(colon, 0)).trimmed();
        if (name.isEmpty())
            continue;
        QByteArray one_line = evaluate(line.sliced(colon + 1).trimmed(), event);
        headers.append({name, one_line.replace('\r', ' ').replace('\n', ' ')});
    }
    return headers;
}

// value as the text inside a JSON string.
QByteArray json_string_text(const char* value)
{
    // Wrapping the value in a one-element array lets QJsonDocument do the escaping. For the value
    // say "hi", the compact text is ["say \"hi\""], and dropping two bytes at each end leaves say
    // \"hi\".
    const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(value)}).toJson(QJsonDocument::Compact);
    return quoted.mid(2, quoted.size() - 4); // without [" and "]
}

// The body after expressions. In a JSON body every value goes in as JSON string text: a
// quote or a line break in a chat message must not end the string it is put into.
QByteArray body_text(const QByteArray& text, bool json, luma_event* event)
{
    luma_event* values = event;
    if (json) {
        // The escaped copy is built only for JSON bodies; it is used for evaluation and then
        // destroyed, while the event itself keeps its raw values.
        values = luma_event_create();
        for (int64_t i = 0; i < luma_event_count(event); ++i) {
            const char* key = luma_event_get_key(event, uint64_t(i));
            luma_event_set(values, key, json_string_text(luma_event_get(event, key)).constData());
        }
    }
    const QByteArray data = evaluate(text, values);
    if (values != event)
        luma_event_destroy(values);
    return data;
}

const QByteArray& user_agent()
{
    // Built once, on first use, and it includes the operating system's product name.
    static const QByteArray text =
        "Lumawell/" LUMA_VERSION " (" + QSysInfo::prettyProductName().toUtf8() + ')';
    return text;
}

QByteArray json_text(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString().toUtf8();
    case QJsonValue::Bool: return value.toBool() ? "true" : "false";
    // Shortest round-trip digits, so 3 gives "3" and 0.1 gives "0.1".
    case QJsonValue::Double: return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Object: return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    case QJsonValue::Array: return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Null and undefined values give empty text.
    default: return {};
    }
}

} // namespace

WebRequestNode::~WebRequestNode()
{
    // Disconnecting first keeps finish and the lambdas, which capture this, from running while the
    // replies are deleted. Each call's event clone is freed here too.
    for (auto& [reply, call] : calls_) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        delete reply;
        luma_event_destroy(call.event);
    }
}

void WebRequestNode::name(char* buffer)
{
    const QUrl url(QString::fromUtf8(url_));
    // With no URL, or a stored index past the list, the node falls back to its plain name.
    if (url_.isEmpty() || size_t(method_) >= methods.size()) {
        copy_to_buffer(tr(kind.name_key), buffer);
        return;
    }
    // Only the host: the rest of an address may carry a credential, and names are on screen.
    const QByteArray shown = url.host().isEmpty() ? QUrl::fromPercentEncoding(masked_url(url)).toUtf8()
                                                  : url.host().toUtf8();
    luma_tr* text = luma_plugin_tr_arg(host(), "WebRequestNode.Name.%1.%2");
    luma_tr_str(text, methods[size_t(method_)]);
    luma_tr_str(text, shown.constData());
    luma_tr_end_str(text, buffer);
}

void WebRequestNode::build(luma_ui* ui)
{
    method_ = lui_select(ui, "method", tr("WebRequestNode.MethodField"), methods.data(), nullptr,
                         methods.size(), 0);
    url_ = lui_text(ui, "url", tr("WebRequestNode.UrlField"), "");
    headers_ = lui_text_area(ui, "headers", tr("WebRequestNode.HeadersField"), "");
    body_ = lui_text_area(ui, "body", tr("WebRequestNode.BodyField"), "");
    content_type_ = lui_text(ui, "content type", tr("WebRequestNode.ContentTypeField"), "application/json");
    timeout_ = lui_float(ui, "timeout", tr("WebRequestNode.TimeoutField"), 10, 0.1, 3600);
    refresh_name();
}

void WebRequestNode::on_event(luma_event* event)
{
    const QUrl url = address(url_, event);
    // An out-of-range stored index falls back to the last method (DELETE) instead of reading past
    // the array.
    const QByteArray method = methods[std::min<size_t>(size_t(method_), methods.size() - 1)];
    // Any other scheme, an empty URL included, is answered at once with status 0 and an error, and
    // nothing is sent.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        qWarning("Web request: %s %s is not an http or https address", method.constData(),
                 masked_url(url).constData());
        pass_on(event, 0, "Not an http or https address", {});
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", user_agent());
    // A content type containing "json" makes event values go into the body escaped.
    const QByteArray data = body_text(body_, content_type_.contains("json"), event);
    // GET never carries a body, and an empty body goes out as a bodiless request with no content
    // type.
    const bool sends_body = method != "GET" && !data.isEmpty();
    if (sends_body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, content_type_);
    const auto headers = header_lines(headers_, event);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
        // The request gets the real value; only the debug log sees the masked one.
        qDebug("Web request header: %s", masked_header(name, value).constData());
    }

    QNetworkReply* reply = sends_body ? network_.sendCustomRequest(request, method, data)
                                      : network_.sendCustomRequest(request, method);
    // The event is cloned because the reply finishes long after on_event has returned.
    Call& call = calls_[reply];
    call.event = luma_event_clone(event);
    call.method = method;
    // Chunks are appended as they arrive, through append_bounded. Using the reply as the context
    // ends the connection when the reply is deleted.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
        if (auto found = calls_.find(reply); found != calls_.end())
            append_bounded(found->second.body, reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { finish(reply); });
    // Owned by the reply: it goes with the reply, and does nothing once the call is done.
    QTimer::singleShot(interval_ms(timeout_), reply, [this, reply] {
        // timed_out makes finish report a timeout instead of the abort's own error text. The abort
        // then leads to finished.
        if (auto found = calls_.find(reply); found != calls_.end()) {
            found->second.timed_out = true;
            reply->abort();
        }
    });
}

void WebRequestNode::finish(QNetworkReply* reply)
{
    auto found = calls_.find(reply);
    if (found == calls_.end())
        return;
    // The entry is moved out and erased first, so a late signal for this reply finds nothing.
    // deleteLater keeps the reply usable for the rest of this function.
    Call call = std::move(found->second);
    calls_.erase(found);
    reply->deleteLater();
    // Whatever is still unread is appended before the body is used.
    if (reply->isOpen())
        append_bounded(call.body, reply->readAll());

    const QByteArray where = call.method + ' ' + masked_url(reply->url());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any HTTP status counts as an answer, 4xx and 5xx included. A timed-out call fails even if a
    // status had arrived.
    if (status.isValid() && !call.timed_out) {
        qInfo("Web request: %s answered %d", where.constData(), status.toInt());
        // The reply's own content type decides whether pass_on splits the body into JSON fields.
        const bool json = reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("json"));
        pass_on(call.event, status.toInt(), {}, call.body, json);
    } else {
        // For example, timeout_ 10 gives "Timed out after 10 s".
        QByteArray error = call.timed_out ? "Timed out after " + QByteArray::number(timeout_) + " s"
                                          : reply->errorString().toUtf8();
        // Qt's error text may repeat the address, credentials and all.
        error.replace(reply->url().toEncoded(), masked_url(reply->url()));
        qWarning("Web request: %s failed: %s", where.constData(), error.constData());
        pass_on(call.event, 0, error, {});
    }
    // The clone made in on_event is freed once it has been passed on.
    luma_event_destroy(call.event);
}

void WebRequestNode::pass_on(luma_event* event, int status, const QByteArray& error,
                             const QByteArray& received, bool json)
{
    // Every outcome sets all three keys, so values left under them by earlier nodes are
    // overwritten. Status 0 means no HTTP answer arrived.
    luma_event_set(event, "web status", QByteArray::number(status).constData());
    luma_event_set(event, "web error", error.constData());
    const QByteArray body = whole_characters(received);
    luma_event_set(event, "web body", body.constData());
    if (json) {
        // A body that is not a JSON object gives an empty object and adds no fields. For example,
        // {"id":7,"ok":true} adds "web json id" = 7 and "web json ok" = true, and nested values
        // come out as compact JSON.
        const QJsonObject fields = QJsonDocument::fromJson(body).object();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            luma_event_set(event, ("web json " + it.key().toUtf8()).constData(), json_text(it.value()).constData());
    }
    to_parent(event);
}

} // namespace luma::nodes
