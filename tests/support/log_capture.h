// LogCapture: collects the messages logged while it lives (warnings and above by default),
// so tests can compare exact log lines. Main thread; one at a time.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace luma::test {

class LogCapture {
public:
    explicit LogCapture(QtMsgType lowest = QtWarningMsg);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList take() { return std::exchange(lines, {}); }

    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMsgType lowest_;
    QtMessageHandler previous_;
};

inline LogCapture* current_capture = nullptr;

inline LogCapture::LogCapture(QtMsgType lowest) : lowest_(lowest)
{
    current_capture = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

inline LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous_);
    current_capture = nullptr;
}

inline void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // QtMsgType is not ordered by severity: info (4) ranks between debug (0) and warning (1).
    const auto rank = [](QtMsgType t) { return t == QtDebugMsg ? 0 : t == QtInfoMsg ? 1 : int(t) + 1; };
    if (current_capture && rank(type) >= rank(current_capture->lowest_))
        current_capture->lines << text;
}

} // namespace luma::test
