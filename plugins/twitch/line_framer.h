// LineFramer: cuts the bytes of a connection into lines ending in CR LF, keeping an unfinished
// line for the next read. Pure; one connection's thread.
//
// Why a cap: nothing bounds a line a peer may send, so an unfinished line longer than the cap
// marks the connection as broken instead of growing the buffer until memory runs out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace twitch {

class LineFramer {
public:
    explicit LineFramer(qsizetype cap) : cap_(cap) {}

    void append(QByteArrayView bytes);
    // The next complete line without its CR LF, valid until the next append or clear; false
    // when no complete line is left.
    bool next(QByteArrayView& line);
    // The unfinished line is longer than the cap.
    bool overflowing() const { return buffer_.size() - start_ > cap_; }
    void clear();

private:
    qsizetype cap_;
    QByteArray buffer_;
    qsizetype start_ = 0; // where the first line not yet taken begins
    qsizetype scanned_ = 0; // no CR LF begins before this offset
};

} // namespace twitch
