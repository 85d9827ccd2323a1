// The messages between the Stream Deck bridge and the companion plugin: one JSON object per
// websocket text message. A pure parser over bytes; any thread.
//
// From the companion: {"type": "set_title" | "activate", "key": id, "title": text}; missing
// or non-text fields read as "". A message without a key names no key: it is refused, so an
// "activate" cannot link a node to the empty key, nor a "set_title" rename unlinked nodes.
// To the companion: {"type": "highlight"} and {"type": "unhighlight"}.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace streamdeck {

struct WireMessage {
    enum Status { set_title, activate, not_an_object, unknown_type, no_key };

    Status status;
    QByteArray key;   // set_title, activate
    QByteArray title; // set_title, activate
    QByteArray error; // not_an_object: why; unknown_type: the type
};

WireMessage parse_wire_message(QByteArrayView text);

// The indented JSON text asking the companion to switch its keys' highlight on or off.
QByteArray highlight_message(bool on);

} // namespace streamdeck
