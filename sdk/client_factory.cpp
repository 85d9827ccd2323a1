/*
 * Counts the factory's client users and deletes the client one event-loop pass after the count
 * falls to zero, unless a new user arrives first.
 */
#include "sdk/client_factory.h"

namespace luma::sdk {

ClientFactoryBase::ClientFactoryBase(QObject* parent) : QObject(parent)
{
    release_timer_.setSingleShot(true);
    release_timer_.setInterval(0);
    connect(&release_timer_, &QTimer::timeout, this, [this] {
        if (uses_ == 0)
            delete_client();
    });
}

void ClientFactoryBase::count_use()
{
    ++uses_;
    release_timer_.stop();
}

void ClientFactoryBase::drop_use()
{
    if (--uses_ == 0)
        release_timer_.start();
}

} // namespace luma::sdk
