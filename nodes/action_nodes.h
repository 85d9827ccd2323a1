// The kinds that reach outside the program: a call to a web address and the start of another
// program. Each event runs its own call or process, several at a time; the event goes on to
// the next sibling when its call or process is done (or at once, for a program not waited
// for), with the outcome in its keys, also when it failed. Main thread.
#pragma once

#include "node_kind.h"

#include <QByteArray>
#include <QNetworkAccessManager>

#include <map>

class QNetworkReply;
class QProcess;

namespace luma::nodes {

// Sends an HTTP request built from the event and adds the answer to it: "web status",
// "web error" (empty unless no answer came), "web body" and, for a JSON object,
// "web json <field>" per top-level field.
class WebRequestNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.webrequest", "WebRequestNode.Name", Category::own, "NodeCategory.Actions", 35, "web_request.png"};
    using Node::Node;
    ~WebRequestNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    struct Call {
        luma_event* event = nullptr;
        QByteArray method;
        QByteArray body;
        bool timed_out = false;
    };

    void finish(QNetworkReply* reply);
    // Adds the outcome to event and hands it to the next sibling; event stays the caller's.
    void pass_on(luma_event* event, int status, const QByteArray& error, const QByteArray& body,
                 bool json = false);

    int32_t method_ = 0;
    QByteArray url_;
    QByteArray headers_;
    QByteArray body_;
    QByteArray content_type_;
    double timeout_ = 10;
    QNetworkAccessManager network_;
    std::map<QNetworkReply*, Call> calls_;
};

// Starts a program with arguments from the event, never through a shell. Waiting, it adds
// "program exit code" and "program output" (standard output) once the program ended or its
// time limit ended it; not waiting, the program runs on its own. A program that does not
// start gives "program exit code" -1 either way.
class RunProgramNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.runprogram", "RunProgramNode.Name", Category::own, "NodeCategory.Actions", 35, "run_program.png"};
    using Node::Node;
    ~RunProgramNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    struct Run {
        luma_event* event = nullptr;
        QByteArray output;
        bool timed_out = false;
    };

    void finish(QProcess* process, int exit_code);

    QByteArray program_;
    QByteArray arguments_;
    QByteArray folder_;
    bool wait_ = false;
    double time_limit_ = 30;
    std::map<QProcess*, Run> runs_;
};

} // namespace luma::nodes
