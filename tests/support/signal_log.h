// SignalLog: records the signals of several objects in one list, in the order they fire, so
// that tests can check cross-object order and the state each signal saw.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace luma::test {

// Test ids: small numbers that read well in logs; id(0) is the null id.
inline QUuid id(uint n)
{
    return n ? QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) : QUuid();
}

inline QString to_text(const QUuid& id) { return id.isNull() ? "null" : QString::number(id.data1); }
inline QString to_text(const QString& text) { return text; }
inline QString to_text(bool flag) { return flag ? "true" : "false"; }
inline QString to_text(size_t n) { return QString::number(n); }

class SignalLog {
public:
    // Logs "name(arg,arg)" each time signal fires, followed by " " + state() when given.
    template <typename Object, typename... Args>
    void watch(Object* object, void (Object::*signal)(Args...), const QString& name,
               std::function<QString()> state = {})
    {
        QObject::connect(object, signal, [this, name, state](Args... args) {
            QStringList parts{to_text(args)...};
            QString line = name + '(' + parts.join(',') + ')';
            if (state)
                line += ' ' + state();
            lines << line;
        });
    }

    QStringList take() { return std::exchange(lines, {}); }

    QStringList lines;
};

} // namespace luma::test
