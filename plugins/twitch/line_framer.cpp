#include "line_framer.h"

namespace twitch {

void LineFramer::append(QByteArrayView bytes)
{
    if (start_ > 0) {
        buffer_.remove(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes);
}

bool LineFramer::next(QByteArrayView& line)
{
    const qsizetype end = buffer_.indexOf("\r\n", scanned_);
    if (end < 0) {
        // A CR at the very end may begin a terminator that the next read completes.
        scanned_ = qMax(start_, buffer_.size() - 1);
        return false;
    }
    line = QByteArrayView(buffer_).sliced(start_, end - start_);
    start_ = scanned_ = end + 2;
    return true;
}

void LineFramer::clear()
{
    buffer_.clear();
    start_ = scanned_ = 0;
}

} // namespace twitch
