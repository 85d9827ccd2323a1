#include "action_nodes.h"

#include "event_text.h"
#include "filter_nodes.h"
#include "timing_nodes.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace luma::nodes {

namespace {

// How long a program gets to end after its time limit asked it to, before it is killed.
constexpr int grace_ms = 2000;

// One argument per line of the field, each an expression; empty lines are none.
QStringList argument_list(const QByteArray& text, luma_event* event)
{
    QStringList arguments;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        arguments << QString::fromUtf8(evaluate(line, event));
    }
    return arguments;
}

// Ends a program and whatever it started: each runs in a process group of its own.
void end_group(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

void set_exit_code(luma_event* event, int code)
{
    luma_event_set(event, "program exit code", QByteArray::number(code).constData());
}

} // namespace

RunProgramNode::~RunProgramNode()
{
    for (auto& [process, run] : runs_) {
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        end_group(process->processId(), SIGKILL);
        delete process;
        luma_event_destroy(run.event);
    }
}

void RunProgramNode::name(char* buffer)
{
    if (program_.isEmpty()) {
        copy_to_buffer(tr(kind.name_key), buffer);
        return;
    }
    luma_tr* text = luma_plugin_tr_arg(host(), wait_ ? "RunProgramNode.Name.Wait.%1" : "RunProgramNode.Name.%1");
    luma_tr_str(text, file_name(program_).constData());
    luma_tr_end_str(text, buffer);
}

void RunProgramNode::build(luma_ui* ui)
{
    program_ = lui_open_file(ui, "program", tr("RunProgramNode.ProgramField"), tr("RunProgramNode.Filter"), "");
    arguments_ = lui_text_area(ui, "arguments", tr("RunProgramNode.ArgumentsField"), "");
    folder_ = lui_open_folder(ui, "folder", tr("RunProgramNode.FolderField"), "");
    wait_ = lui_checkbox(ui, "wait", tr("RunProgramNode.WaitField"), false);
    time_limit_ = lui_float(ui, "time limit", tr("RunProgramNode.TimeLimitField"), 30, 0.1, 86400);
    // A program not waited for runs on its own, as long as it likes.
    lui_set_enabled(ui, wait_);
    refresh_name();
}

void RunProgramNode::on_event(luma_event* event)
{
    const QString program = QString::fromUtf8(program_);
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(argument_list(arguments_, event));
    // Scripts often read files next to them: by default they start in their own folder.
    const QFileInfo file(program);
    process->setWorkingDirectory(!folder_.isEmpty() ? QString::fromUtf8(folder_)
                                 : program.contains('/') ? file.absolutePath() : QString());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });

    if (!wait_) {
        process->setStandardOutputFile(QProcess::nullDevice());
        if (!process->startDetached()) {
            qWarning("Run program: %s could not be started", program_.constData());
            set_exit_code(event, -1);
        }
        to_parent(event);
        return;
    }

    QProcess* running = process.release();
    runs_[running].event = luma_event_clone(event);
    QObject::connect(running, &QProcess::readyReadStandardOutput, running, [this, running] {
        if (auto found = runs_.find(running); found != runs_.end())
            append_bounded(found->second.output, running->readAllStandardOutput());
    });
    QObject::connect(running, &QProcess::finished, running, [this, running](int code, QProcess::ExitStatus status) {
        finish(running, status == QProcess::NormalExit ? code : -1);
    });
    QObject::connect(running, &QProcess::errorOccurred, running, [this, running](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qWarning("Run program: %s could not be started: %s", program_.constData(),
                     qUtf8Printable(running->errorString()));
            finish(running, -1);
        }
    });
    // Owned by the process: it goes with the process, and does nothing once the run is done.
    QTimer::singleShot(interval_ms(time_limit_), running, [this, running] {
        auto found = runs_.find(running);
        if (found == runs_.end())
            return;
        found->second.timed_out = true;
        const qint64 pid = running->processId();
        end_group(pid, SIGTERM);
        QTimer::singleShot(grace_ms, [pid] { end_group(pid, SIGKILL); });
    });
    running->start();
}

void RunProgramNode::finish(QProcess* process, int exit_code)
{
    auto found = runs_.find(process);
    if (found == runs_.end())
        return;
    Run run = std::move(found->second);
    runs_.erase(found);
    process->deleteLater();
    append_bounded(run.output, process->readAllStandardOutput());
    if (run.timed_out)
        qWarning("Run program: %s passed its time limit of %g s and was ended",
                 qUtf8Printable(process->program()), time_limit_);
    set_exit_code(run.event, exit_code);
    luma_event_set(run.event, "program output", whole_characters(run.output).constData());
    to_parent(run.event);
    luma_event_destroy(run.event);
}

} // namespace luma::nodes
