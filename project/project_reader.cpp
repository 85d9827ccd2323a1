// The readers of project, preferences and clipboard documents.
#include "project_file.h"
#include "value_text.h"

#include "model/id_mapper.h"
#include "model/project.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

namespace luma::project {

namespace {

struct ReadError {
    int code;
    QString message;
};

[[noreturn]] void fail(int code, const QString& message)
{
    throw ReadError{code, message};
}

[[noreturn]] void malformed(const QString& message)
{
    fail(read_malformed, message);
}

QString missing(QStringView element, QStringView attribute)
{
    return QStringLiteral("attribute <%1 %2> is missing").arg(element, attribute);
}

QString invalid(QStringView element, QStringView attribute)
{
    return QStringLiteral("attribute <%1 %2> has an invalid value").arg(element, attribute);
}

QString invalid_body(QStringView element)
{
    return QStringLiteral("<%1> has an invalid body").arg(element);
}

class Reader {
public:
    Reader(QByteArrayView document, model::Project* project, model::IdMapper* mapper)
        : bytes_(QByteArray::fromRawData(document.data(), document.size())), project_(project),
          mapper_(mapper)
    {
        // Read through a device, which decodes the document piece by piece: a read that
        // fails early costs little however large the document is.
        buffer_.setBuffer(&bytes_);
        buffer_.open(QIODevice::ReadOnly);
        xml_.setDevice(&buffer_);
    }

    int run(QStringView root, const std::function<void()>& body);

    void read_versioned_root(QStringView root);
    void read_bare_root(QStringView root);
    void read_project_children();
    void read_rack();
    void read_node_definition();
    // parent_depth: how deep the parent lies below its rack (0 for a rack or a list's top
    // level), when that is known yet.
    QUuid read_node_reference(const QUuid& parent, std::optional<int> parent_depth);
    void read_prop(model::PropertyCollection& collection, const QString& prefix);
    void read_node_list_children(QList<QUuid>& top_level);
    void read_preferences_children(model::PropertyCollection& collection);
    // Reads past the end of the current element's children; fails unless it stands at the
    // element's end afterwards.
    bool next_child();
    void expect_end();
    void check_tree() const;

private:
    QUuid mapped_id(QStringView element);
    [[noreturn]] void unexpected(QStringView expected) const;

    QByteArray bytes_; // the caller's bytes, not copied
    QBuffer buffer_;
    QXmlStreamReader xml_;
    model::Project* project_;
    model::IdMapper* mapper_;
    // Who refers to each node: a second reference or a cycle would make one node appear in
    // two places of the tree.
    QHash<QUuid, QUuid> parent_of_;
    QList<QUuid> referenced_; // in document order, so that errors name the same node each time
    // How deep each node lies below its rack, once the chain up to the rack has been read.
    QHash<QUuid, int> depth_;
    void set_depth(const QUuid& id, int depth);
};

// No real project nests nodes anywhere near this deep; a damaged or hostile file that does is
// refused before anything is built from it (the engine and the panels walk these trees).
constexpr int max_depth = 1000;

int Reader::run(QStringView root, const std::function<void()>& body)
{
    try {
        if (!xml_.readNextStartElement()) {
            if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                malformed(xml_.errorString());
            malformed(QStringLiteral("can't find root tag"));
        }
        if (xml_.name() != root)
            malformed(QStringLiteral("expected root <%1>, got <%2>").arg(root, xml_.name()));
        body();
        // Past the root element only the end of the document may follow.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (xml_.hasError())
                malformed(xml_.errorString());
            if (token != QXmlStreamReader::Comment && token != QXmlStreamReader::ProcessingInstruction
                && !(token == QXmlStreamReader::Characters && xml_.isWhitespace()))
                malformed(QStringLiteral("unexpected text"));
        }
        return read_ok;
    } catch (const ReadError& error) {
        const char* stage = error.code == read_malformed ? "parsing" : "loading";
        qWarning("(while %s project; line %lli) %s", stage, xml_.lineNumber(),
                 qUtf8Printable(error.message));
        return error.code;
    }
}

void Reader::read_versioned_root(QStringView root)
{
    const auto attributes = xml_.attributes();
    if (!attributes.hasAttribute(QLatin1String("version")))
        malformed(missing(root, u"version"));
    bool ok = false;
    const int version = attributes.value(QLatin1String("version")).toInt(&ok, 10);
    if (!ok)
        malformed(invalid(root, u"version"));
    if (version < format_version)
        fail(read_too_old, QStringLiteral("project format is too old: expected a version at or "
                                          "above %1, got version %2")
                               .arg(format_version)
                               .arg(version));
    if (version > format_version)
        fail(read_too_new, QStringLiteral("project format is too new: expected a version at or "
                                          "below %1, got version %2")
                               .arg(format_version)
                               .arg(version));
}

bool Reader::next_child()
{
    if (xml_.readNextStartElement())
        return true;
    if (xml_.hasError())
        malformed(xml_.errorString());
    return false;
}

void Reader::expect_end()
{
    if (xml_.hasError())
        malformed(xml_.errorString());
    if (!xml_.isEndElement())
        malformed(QStringLiteral("unexpected text"));
}

void Reader::read_project_children()
{
    while (next_child()) {
        if (xml_.name() == u"rack")
            read_rack();
        else if (xml_.name() == u"node")
            read_node_definition();
        else
            malformed(QStringLiteral("expected <rack> or <node>, got <%1>").arg(xml_.name()));
        expect_end();
    }
}

QUuid Reader::mapped_id(QStringView element)
{
    const QUuid id = QUuid::fromString(xml_.attributes().value(QLatin1String("id")));
    if (id.isNull())
        malformed(invalid(element, u"id"));
    return mapper_->map(id);
}

QUuid Reader::read_node_reference(const QUuid& parent, std::optional<int> parent_depth)
{
    const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml_.hasError())
        malformed(xml_.errorString());
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        malformed(invalid_body(u"node"));
    const QUuid mapped = mapper_->map(id);
    if (parent_of_.contains(mapped))
        fail(read_unloadable, QStringLiteral("node %1 is referenced by more than one parent")
                                  .arg(mapped.toString()));
    parent_of_.insert(mapped, parent);
    referenced_.append(mapped);
    if (parent_depth)
        set_depth(mapped, *parent_depth + 1);
    return mapped;
}

void Reader::set_depth(const QUuid& id, int depth)
{
    // Each node has one parent, so every depth is set once: linear in the number of nodes,
    // and the first level too deep stops the read, however long the chain goes on.
    std::vector<std::pair<QUuid, int>> pending{{id, depth}};
    while (!pending.empty()) {
        const auto [node_id, node_depth] = pending.back();
        pending.pop_back();
        if (node_depth > max_depth)
            fail(read_unloadable, QStringLiteral("nodes are nested more than %1 levels deep")
                                      .arg(max_depth));
        if (depth_.contains(node_id))
            continue;
        depth_.insert(node_id, node_depth);
        // A node defined already passes its depth on to its children.
        if (const model::Node* node = project_->node(node_id)) {
            for (const QUuid& child : node->children().ids())
                pending.emplace_back(child, node_depth + 1);
        }
    }
}

void Reader::read_rack()
{
    const QUuid id = mapped_id(u"rack");
    auto rack = std::make_unique<model::Rack>();
    const auto attributes = xml_.attributes();
    if (!attributes.hasAttribute(QLatin1String("name")))
        malformed(missing(u"rack", u"name"));
    rack->set_name(attributes.value(QLatin1String("name")).toString());
    rack->set_is_enabled(attributes.value(QLatin1String("disabled")).isEmpty());
    while (next_child()) {
        if (xml_.name() != u"node")
            unexpected(u"node");
        rack->children().insert(rack->children().size(), read_node_reference(id, 0));
    }
    expect_end();
    if (!project_->add_rack(id, std::move(rack)))
        fail(read_unloadable, QStringLiteral("a rack with the id %1 already exists").arg(id.toString()));
    project_->profile().insert(project_->profile().size(), id);
}

void Reader::read_node_definition()
{
    const QUuid id = mapped_id(u"node");
    const auto attributes = xml_.attributes();
    if (!attributes.hasAttribute(QLatin1String("component")))
        malformed(missing(u"node", u"component"));
    auto node = std::make_unique<model::Node>(attributes.value(QLatin1String("component")).toString());
    const QString prefix = node->impl_id() + u'.';
    while (next_child()) {
        if (xml_.name() == u"prop")
            read_prop(node->properties(), prefix);
        else if (xml_.name() == u"node")
            node->children().insert(node->children().size(),
                                    read_node_reference(id, depth_.contains(id)
                                                                ? std::optional(depth_.value(id))
                                                                : std::nullopt));
        else
            malformed(QStringLiteral("expected <prop> or <node>, got <%1>").arg(xml_.name()));
    }
    expect_end();
    if (!project_->add_node(id, std::move(node)))
        fail(read_unloadable, QStringLiteral("a node with the id %1 already exists").arg(id.toString()));
}

void Reader::read_prop(model::PropertyCollection& collection, const QString& prefix)
{
    const auto attributes = xml_.attributes();
    if (!attributes.hasAttribute(QLatin1String("key")))
        malformed(missing(u"prop", u"key"));
    const QString key = attributes.value(QLatin1String("key")).toString();
    model::Property* property =
        collection.find_or_create(key.startsWith(u'!') ? key : prefix + key);
    const auto kind = kind_from_name(attributes.value(QLatin1String("type")));
    if (!kind)
        malformed(invalid(u"prop", u"type"));
    const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml_.hasError())
        malformed(xml_.errorString());
    auto value = value_from_text(*kind, text);
    if (!value)
        malformed(invalid_body(u"prop"));
    property->set(std::move(*value));
}

void Reader::unexpected(QStringView expected) const
{
    malformed(QStringLiteral("expected <%1>, got <%2>").arg(expected, xml_.name()));
}

void Reader::read_node_list_children(QList<QUuid>& top_level)
{
    if (!next_child() || xml_.name() != u"definitions")
        unexpected(u"definitions");
    while (next_child()) {
        if (xml_.name() != u"node")
            unexpected(u"node");
        read_node_definition();
        expect_end();
    }
    expect_end();
    while (next_child()) {
        if (xml_.name() != u"node")
            unexpected(u"node");
        top_level << read_node_reference({}, 0);
    }
}

void Reader::read_preferences_children(model::PropertyCollection& collection)
{
    while (next_child()) {
        if (xml_.name() != u"prop")
            unexpected(u"prop");
        read_prop(collection, {});
        expect_end();
    }
}

void Reader::check_tree() const
{
    // Every node has at most one parent here, so walking up from any node either leaves the
    // nodes (reaches a rack or the top) or comes back around: a node that is its own ancestor.
    QSet<QUuid> rooted;
    for (const QUuid& start : referenced_) {
        QSet<QUuid> path;
        QUuid current = start;
        while (parent_of_.contains(current) && !rooted.contains(current)) {
            if (path.contains(current))
                fail(read_unloadable,
                     QStringLiteral("node %1 is its own ancestor").arg(current.toString()));
            path.insert(current);
            current = parent_of_.value(current);
        }
        rooted.unite(path);
    }
}

} // namespace

int read_project(QByteArrayView document, model::Project& project, model::IdMapper& mapper)
{
    Reader reader(document, &project, &mapper);
    return reader.run(u"project", [&reader] {
        reader.read_versioned_root(u"project");
        reader.read_project_children();
        reader.check_tree();
    });
}

int read_rack_list(QByteArrayView document, model::Project& project, model::IdMapper& mapper)
{
    Reader reader(document, &project, &mapper);
    return reader.run(u"racks", [&reader] {
        reader.read_project_children();
        reader.check_tree();
    });
}

int read_node_list(QByteArrayView document, model::Project& project, model::IdMapper& mapper,
                   QList<QUuid>& top_level)
{
    Reader reader(document, &project, &mapper);
    return reader.run(u"nodes", [&] {
        reader.read_node_list_children(top_level);
        reader.check_tree();
    });
}

int read_preferences(QByteArrayView document, model::PropertyCollection& collection)
{
    Reader reader(document, nullptr, nullptr);
    return reader.run(u"preferences", [&] {
        reader.read_versioned_root(u"preferences");
        reader.read_preferences_children(collection);
    });
}

} // namespace luma::project
