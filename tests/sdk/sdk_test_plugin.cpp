// The SDK test plugin (io.example.sdktest), built on the SDK alone. It reports what happens
// to its shared client to the test executable, which exports sdk_test_report.
//
// Kinds: "user" holds a share of the client and is named after it ("client N", N counting
// the clients made); "echo" fires {"echo": the incoming "id"} into its children and passes
// the incoming event on; "long" keeps the default name, a 300-byte translation. Nodes of the
// retired kind "old" become "echo" nodes.
#include "sdk/client_factory.h"
#include "sdk/names.h"
#include "sdk/node_kind.h"
#include "sdk/plugin.h"

#include <QByteArray>

extern "C" void sdk_test_report(const char* what);

namespace {

using namespace luma::sdk;

struct TestClient {
    TestClient() : serial(++made) { sdk_test_report("client made"); }
    ~TestClient() { sdk_test_report("client deleted"); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    static inline int made = 0;
    int serial;
};

class TestClientFactory : public ClientFactory<TestClient> {
protected:
    std::unique_ptr<TestClient> make_client() override { return std::make_unique<TestClient>(); }
};

struct TestState : PluginState {
    TestState()
    {
        QObject::connect(&clients, &NotifyingClientFactory::client_state_changed,
                         [] { sdk_test_report("client state changed"); });
    }
    TestClientFactory clients;
};

class UserNode : public Node {
public:
    static constexpr Kind kind{"io.example.sdktest.user", "UserNode.Name", Category::actions};
    explicit UserNode(luma_node* node) : Node(node, kind), client_(state<TestState>().clients) {}

    void name(char* buffer) override
    {
        copy_name("client " + QByteArray::number(client_->serial), buffer);
    }

private:
    ClientHandle<TestClientFactory> client_;
};

class EchoNode : public Node {
public:
    static constexpr Kind kind{"io.example.sdktest.echo", "EchoNode.Name", Category::sources};
    explicit EchoNode(luma_node* node) : Node(node, kind) {}

    void on_event(luma_event* event) override
    {
        fire({{"echo", luma_event_get(event, "id")}});
        to_parent(event);
    }
};

class LongNode : public Node {
public:
    static constexpr Kind kind{"io.example.sdktest.long", "LongNode.Name", Category::actions};
    explicit LongNode(luma_node* node) : Node(node, kind) {}
};

} // namespace

namespace luma::sdk {

const About about{"io.example.sdktest", nullptr, ":/io.example.sdktest/none.png"};

std::unique_ptr<PluginState> make_state()
{
    return std::make_unique<TestState>();
}

void register_kinds(KindRegistrar& kinds)
{
    kinds.add<UserNode>();
    kinds.add<EchoNode>();
    kinds.add<LongNode>();
    kinds.add_migration("io.example.sdktest.old", [](void*, luma_store*, char* new_id) {
        copy_name(EchoNode::kind.id, new_id);
        return true;
    });
}

} // namespace luma::sdk
