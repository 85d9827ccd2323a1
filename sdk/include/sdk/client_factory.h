// The client factory: lets every node instance of a plugin share one client (a chat
// connection, a websocket, a local server) and lets it go one event-loop pass after its last
// user, so nodes deleted and re-created within one pass (an undo, a paste over a cut) keep
// the same connection. Main thread. The factory owns its client; nodes hold a ClientHandle.
//
// Signals (NotifyingClientFactory): client_state_changed, after a client was created and
// after it was released; plugins rebuild their preferences page on it.
//
// Why the split: moc cannot process class templates, so the QObject bases carry the timer
// and the signal, and the template ClientFactory<Client, Base> adds the typed client. A
// plugin derives its factory from ClientFactory<Client> and implements make_client() (a new
// client with the stored settings); a factory with no signal (one that only starts its
// client) derives from ClientFactory<Client, ClientFactoryBase> and overrides
// client_created().
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <utility>

namespace luma::sdk {

class ClientFactoryBase : public QObject {
    Q_OBJECT
public:
    // The number of live client handles.
    qint64 use_count() const { return uses_; }

protected:
    explicit ClientFactoryBase(QObject* parent = nullptr);

    // A user came: a pending release is cancelled.
    void count_use();
    // A user went: the last one schedules the release for the next event-loop pass.
    void drop_use();

    // Hooks around the client's life; by default nothing.
    virtual void client_created() {}
    virtual void client_released() {}

private:
    // Deletes the client (the release timer ran with no user left).
    virtual void delete_client() = 0;

    QTimer release_timer_;
    qint64 uses_ = 0;
};

class NotifyingClientFactory : public ClientFactoryBase {
    Q_OBJECT
public:
    explicit NotifyingClientFactory(QObject* parent = nullptr) : ClientFactoryBase(parent) {}

signals:
    void client_state_changed();

protected:
    void client_created() override { emit client_state_changed(); }
    void client_released() override { emit client_state_changed(); }
};

template <class Client, class Base = NotifyingClientFactory>
class ClientFactory : public Base {
public:
    using Base::Base;
    ~ClientFactory() override = default;

    // The shared client, made when there is none. Pair with release(); ClientHandle does.
    Client* acquire()
    {
        if (!client_) {
            client_ = make_client();
            this->client_created();
        }
        this->count_use();
        return client_.get();
    }

    void release() { this->drop_use(); }

    // The current client; null when no node uses one.
    Client* client() const { return client_.get(); }

protected:
    virtual std::unique_ptr<Client> make_client() = 0;

private:
    void delete_client() override
    {
        client_.reset();
        this->client_released();
    }

    std::unique_ptr<Client> client_;
};

// A node's share of its factory's client: acquired when made, released when destroyed.
template <class Factory>
class ClientHandle {
public:
    explicit ClientHandle(Factory& factory) : factory_(factory), client_(factory.acquire()) {}
    ~ClientHandle() { factory_.release(); }
    ClientHandle(const ClientHandle&) = delete;
    ClientHandle& operator=(const ClientHandle&) = delete;

    auto* client() const { return client_; }
    auto* operator->() const { return client_; }
    Factory& factory() const { return factory_; }

private:
    Factory& factory_;
    decltype(std::declval<Factory&>().acquire()) client_;
};

} // namespace luma::sdk
