// twitch::Cheermotes: the prefixes of the cheermotes the linked channel accepts ("Cheer",
// "Kappa", …), read from the Helix API once per linked account, from the first time a node
// wants them. Until they arrive, or when the call fails, none is known. Main thread.
//
// Why: a cheer's "bits" tag carries only the amount; which cheermote was used is written in
// the message itself ("kappa100"), and only the channel's list tells a cheermote from a word.
#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace luma::plugins {
class Auth;
class AuthResponse;
}

namespace twitch {

class User;

class Cheermotes : public QObject {
    Q_OBJECT
public:
    Cheermotes(luma::plugins::Auth& auth, User& user, std::function<QString()> api_base);

    // From now on the list is read for every linked account, now when one is known.
    void want();
    const QByteArrayList& prefixes() const { return prefixes_; }

private:
    void fetch();

    luma::plugins::Auth& auth_;
    User& user_;
    std::function<QString()> api_base_;
    bool wanted_ = false;
    QByteArray fetched_for_; // the user id the list was read for
    QByteArrayList prefixes_;
    QPointer<luma::plugins::AuthResponse> pending_;
};

// The cheermote (as the channel's list spells it) of the first word of text that is one of
// prefixes followed by an amount, in any case; empty when there is none. Pure.
QByteArray cheermote_in(QByteArrayView text, const QByteArrayList& prefixes);

} // namespace twitch
