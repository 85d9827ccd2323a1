/*
 * Executes the named remote-control requests against the open project and builds their replies.
 * run_request finds the type in a fixed table and passes the data object to its handler. It
 * refuses every known type when no project manager is given. Handlers find racks by id or name,
 * describe racks with their node trees and stored properties, and post an event of client values
 * to a running rack. They change rack enablement and node properties through the command manager.
 * reply_fields and event_values turn replies and engine events into the JSON sent to clients.
 */
#include "requests.h"

#include "message.h"
#include "property_json.h"

#include "engine/command_manager.h"
#include "engine/event.h"
#include "engine/model_commands.h"
#include "engine/node_manager.h"
#include "engine/project_manager.h"
#include "engine/property_commands.h"
#include "engine/rack_manager.h"
#include "model/project.h"

#include <QJsonArray>

#include <cmath>
#include <optional>
#include <variant>

namespace luma::remote {

namespace {

using engine::ProjectManager;

QString id_text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

Reply wrong_field(const char* field, const char* expected)
{
    return Reply::failure(error::invalid_value,
                          QStringLiteral("\"%1\" is not %2").arg(QLatin1String(field), QLatin1String(expected)));
}

// A rack named by id or, failing that, by name; or the reply that says why there is none.
std::variant<QUuid, Reply> find_rack(const model::Project& project, const QJsonValue& named)
{
    if (!named.isString())
        return wrong_field("rack", "a rack's id or name");
    const QString text = named.toString();
    const QUuid id = QUuid::fromString(text);
    // An id that parses but names no rack falls through to the name search, so a rack named with
    // UUID text can still be found by that name.
    if (!id.isNull() && project.rack(id))
        return id;
    QList<QUuid> found;
    // Every rack is compared, so duplicate names are reported instead of taking the first; the
    // dereference relies on each profile rack id naming a rack in the project.
    for (const QUuid& rack : project.profile().rack_ids()) {
        if (project.rack(rack)->name() == text)
            found << rack;
    }
    if (found.isEmpty())
        return Reply::failure(error::not_found, QStringLiteral("no rack \"%1\"").arg(text));
    // Two racks named "Main" give Ambiguous with the message "2 racks are named "Main"; name it by
    // id".
    if (found.size() > 1)
        return Reply::failure(error::ambiguous,
                              QStringLiteral("%1 racks are named \"%2\"; name it by id").arg(found.size()).arg(text));
    return found.first();
}

QJsonObject rack_summary(const model::Project& project, const QUuid& id)
{
    const model::Rack& rack = *project.rack(id);
    return {{"id", id_text(id)}, {"name", rack.name()}, {"enabled", rack.is_enabled()}};
}

QJsonArray node_tree(const ProjectManager& manager, const model::Children& children)
{
    QJsonArray nodes;
    // Recursing into each node's children nests the JSON as deep as the tree; ids with no node in
    // the project are skipped.
    for (const QUuid& id : children.ids()) {
        const model::Node* node = manager.project().node(id);
        if (!node)
            continue;
        QJsonObject properties;
        for (const QString& key : node->properties().key_order())
            properties.insert(key, to_json(node->properties().find(key)->value()));
        const engine::NodeManager* running = manager.node_manager(id);
        // A node with no running manager or instance is still listed, with an empty name.
        const engine::NodeInstance* instance = running ? running->instance() : nullptr;
        nodes.append(QJsonObject{{"id", id_text(id)},
                                 {"kind", node->impl_id()},
                                 {"name", instance ? instance->instance_name() : QString()},
                                 {"properties", properties},
                                 {"children", node_tree(manager, node->children())}});
    }
    return nodes;
}

// A value of FireRack's "values" as event text; nothing for arrays, objects and null.
std::optional<QByteArray> event_text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toUtf8();
    if (value.isBool())
        return QByteArray(value.toBool() ? "true" : "false");
    if (!value.isDouble())
        return std::nullopt;
    // Whole numbers read as they were written, not as 1e+06.
    const double number = value.toDouble();
    // The 1e15 bound keeps the value inside qint64 and inside the range where a double holds every
    // integer exactly; 2.5 or 1e20 take the 'g' branch.
    if (std::trunc(number) == number && std::abs(number) < 1e15)
        return QByteArray::number(qint64(number));
    // Seventeen significant digits reproduce the double exactly, so 0.1 prints as
    // "0.10000000000000001".
    return QByteArray::number(number, 'g', 17);
}

// Needs no data; every rack of the profile is listed in profile order.
Reply list_racks(ProjectManager& manager, const QJsonObject&)
{
    QJsonArray racks;
    for (const QUuid& id : manager.project().profile().rack_ids())
        racks.append(rack_summary(manager.project(), id));
    return Reply::success({{"racks", racks}});
}

Reply get_rack(ProjectManager& manager, const QJsonObject& data)
{
    const auto found = find_rack(manager.project(), data.value(u"rack"));
    if (const Reply* failed = std::get_if<Reply>(&found))
        return *failed;
    const QUuid id = std::get<QUuid>(found);
    QJsonObject answer = rack_summary(manager.project(), id);
    answer.insert(u"nodes", node_tree(manager, manager.project().rack(id)->children()));
    return Reply::success(answer);
}

Reply fire_rack(ProjectManager& manager, const QJsonObject& data)
{
    const auto found = find_rack(manager.project(), data.value(u"rack"));
    if (const Reply* failed = std::get_if<Reply>(&found))
        return *failed;
    const QJsonValue values = data.value(u"values");
    // values is optional; when absent the posted event carries no values.
    if (!values.isUndefined() && !values.isObject())
        return wrong_field("values", "an object");
    // The event is filled before the running rack is looked up, so one bad value fails the whole
    // request and nothing is posted.
    engine::EventScope event(new engine::Event);
    const QJsonObject object = values.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<QByteArray> text = event_text(it.value());
        if (!text)
            return Reply::failure(error::invalid_value,
                                  QStringLiteral("value of \"%1\" is not a string, a number or a boolean").arg(it.key()));
        event->set(it.key().toUtf8(), *text);
    }
    const QUuid id = std::get<QUuid>(found);
    engine::RackManager* rack = manager.rack_manager(id);
    // A rack that exists in the project but has no rack manager is reported as not running with
    // NotFound.
    if (!rack)
        return Reply::failure(error::not_found, QStringLiteral("the rack is not running"));
    rack->sink().post(std::move(event));
    return Reply::success({{"rack", id_text(id)}});
}

Reply set_rack_enabled(ProjectManager& manager, const QJsonObject& data)
{
    const auto found = find_rack(manager.project(), data.value(u"rack"));
    if (const Reply* failed = std::get_if<Reply>(&found))
        return *failed;
    const QJsonValue enabled = data.value(u"enabled");
    if (!enabled.isBool())
        return wrong_field("enabled", "a boolean");
    const QUuid id = std::get<QUuid>(found);
    // Applied as a command through the command manager rather than edited directly; the summary is
    // read from the project once execute returns.
    manager.commands().execute(
        engine::set_racks_enabled_command(manager.project(), {{id, enabled.toBool()}}));
    return Reply::success(rack_summary(manager.project(), id));
}

Reply set_property(ProjectManager& manager, const QJsonObject& data)
{
    // A missing or malformed node id becomes the null QUuid and goes through the same lookup.
    const QUuid node_id = QUuid::fromString(data.value(u"node").toString());
    const model::Node* node = manager.project().node(node_id);
    if (!node)
        return Reply::failure(error::not_found, QStringLiteral("no node with that id"));
    const QJsonValue key = data.value(u"key");
    if (!key.isString())
        return wrong_field("key", "a string");
    // Only what the node stores: a new key would be one its page never declared.
    const model::Property* property = node->properties().find(key.toString());
    if (!property)
        return Reply::failure(error::not_found, QStringLiteral("the node stores no \"%1\"").arg(key.toString()));
    // The kind comes from the stored value, so an int property refuses 1.5 and a float property
    // refuses a string.
    std::optional<model::PropertyValue> value = from_json(property->value().kind(), data.value(u"value"));
    if (!value)
        return Reply::failure(error::invalid_value,
                              QStringLiteral("\"value\" does not fit the property's kind"));
    manager.commands().execute(
        engine::node_property_command(manager.project(), node_id, key.toString(), std::move(*value)));
    // Success carries no data; the change is visible through later GetRack calls.
    return Reply::success();
}

using Handler = Reply (*)(ProjectManager&, const QJsonObject&);

struct Entry {
    QLatin1String type;
    Handler handler;
};

// Request types are matched exactly and case-sensitively against these names.
constexpr Entry handlers[] = {
    {QLatin1String("ListRacks"), list_racks},
    {QLatin1String("GetRack"), get_rack},
    {QLatin1String("FireRack"), fire_rack},
    {QLatin1String("SetRackEnabled"), set_rack_enabled},
    {QLatin1String("SetProperty"), set_property},
};

} // namespace

Reply run_request(ProjectManager* project, const QString& type, const QJsonObject& data)
{
    for (const Entry& entry : handlers) {
        if (type != entry.type)
            continue;
        // The project is checked only after a type matches, so an unknown type reports UnknownType
        // even when no project is open.
        if (!project)
            return Reply::failure(error::no_project, QStringLiteral("no project is open"));
        return entry.handler(*project, data);
    }
    return Reply::failure(error::unknown_type, QStringLiteral("unknown request type \"%1\"").arg(type));
}

QJsonObject reply_fields(const Reply& reply)
{
    // Success puts the handler's data under "data"; failure nests code and message under "error".
    if (reply.ok)
        return {{"ok", true}, {"data", reply.data}};
    return {{"ok", false},
            {"error", QJsonObject{{"code", QLatin1String(reply.code)}, {"message", reply.message}}}};
}

QJsonObject event_values(const engine::Event& event)
{
    QJsonObject values;
    for (qsizetype i = 0; i < event.count(); ++i) {
        const char* key = event.key_at(i);
        // Keys and values are decoded as UTF-8, and every value goes out as a string, even one
        // that event_text wrote from a number.
        values.insert(QString::fromUtf8(key), QString::fromUtf8(event.value(key)));
    }
    return values;
}

} // namespace luma::remote
