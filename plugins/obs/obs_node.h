// ObsNode: what every OBS node kind shares: a share of the plugin's SocketClient, a page and
// name that follow the connection and OBS's scenes and inputs, and the status line that
// opens most pages. Main thread.
#pragma once

#include "socket_client_factory.h"

#include "sdk/node_kind.h"

#include <QObject>

#include <initializer_list>

namespace obs {

class ObsNode : public luma::sdk::Node {
public:
    ObsNode(luma_node* node, const luma::sdk::Kind& kind);

protected:
    SocketClient& client() const { return *client_.client(); }
    ObsModel& model() const { return client_->model(); }
    // One line on the connection while it is not ready; nothing once OBS answers requests.
    void status_line(luma_ui* ui) const;
    // Writes the translation of key with these arguments into a name buffer.
    static void write_name(char* buffer, const char* key, std::initializer_list<QByteArray> args);
    // Ends the connections with the node (for signals a kind connects itself).
    QObject* receiver() { return &receiver_; }

private:
    luma::sdk::ClientHandle<SocketClientFactory> client_;
    QObject receiver_;
};

// A node kind made of a node class and one row of its table (row.kind names the kind).
template <class NodeClass, const auto& row>
class RowKind : public NodeClass {
public:
    static constexpr const luma::sdk::Kind& kind = row.kind;
    explicit RowKind(luma_node* node) : NodeClass(node, row) {}
};

} // namespace obs
