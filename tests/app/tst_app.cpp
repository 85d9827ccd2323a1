// The application shell: its own plugin record, its language files and texts, its node
// icons and its log.
#include "app/logging.h"
#include "app/rack_names.h"
#include "locale/locale_list.h"
#include "model/new_rack_name.h"
#include "model/project.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin.h"
#include "support/log_capture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QThread>

using namespace luma;

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void new_racks_are_named_in_the_application_language();
    void log_keeps_25_older_files();
    void log_file_gets_every_level_but_debug();
    void two_starts_in_one_second_share_a_file();
    void log_lines_stay_whole_across_threads();
    void node_icons_come_in_both_sizes();
};

void TestApp::new_racks_are_named_in_the_application_language()
{
    pluginhost::set_app_paths_for_testing(SHIPPED_DIR, QDir::tempPath());
    const auto record = pluginhost::make_host_plugin({}, {});
    test::LogCapture warnings;

    model::Project project;
    for (const char* name : {"Rack 1", "Rack 3"}) {
        const QUuid id = QUuid::createUuid();
        auto rack = std::make_unique<model::Rack>();
        rack->set_name(name);
        project.add_rack(id, std::move(rack));
        project.profile().insert(project.profile().size(), id);
    }
    QCOMPARE(model::new_rack_name(project, app::numbered_rack_name), "Rack 2");

    // Every language the list offers has its file, and German falls back to English.
    const auto list = locale::LocaleList::read(SHIPPED_DIR "/locale.ini");
    QCOMPARE(list.codes(), QByteArrayList({"de-DE", "en-US"}));
    record->texts().apply_language("de-DE", list);
    QCOMPARE(app::numbered_rack_name(4), "Rack 4");
    QVERIFY2(warnings.lines.isEmpty(), qPrintable(warnings.lines.join('\n')));
}

namespace {

QStringList log_lines()
{
    QFile file(app::current_log_path());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

void TestApp::log_keeps_25_older_files()
{
    QTemporaryDir data;
    QDir logs(data.filePath("logs"));
    QVERIFY(logs.mkpath("."));
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 30; ++i) {
        QFile file(logs.filePath(QStringLiteral("old %1.txt").arg(i, 2, 10, QChar('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Older by number, but named so that name order and age order disagree.
        QVERIFY(file.setFileTime(start.addSecs(-i * 60), QFileDevice::FileModificationTime));
    }
    app::setup_logging(logs.path());
    app::stop_logging();
    const QStringList left = logs.entryList(QDir::Files);
    QCOMPARE(left.size(), 26);
    for (int i = 25; i < 30; ++i)
        QVERIFY(!left.contains(QStringLiteral("old %1.txt").arg(i)));
}

void TestApp::log_file_gets_every_level_but_debug()
{
    QTemporaryDir data;
    app::setup_logging(data.filePath("logs"));
    qDebug("a debug line");
    qInfo("an info line");
    qWarning("a warning line");
    qCritical("a critical line");
    const QStringList lines = log_lines();
    app::stop_logging();
    QCOMPARE(lines.size(), 3);
    const QRegularExpression prefix("^\\[ *\\d+\\.\\d+\\] ");
    QVERIFY2(lines[0].contains(prefix) && lines[0].endsWith("] an info line"), qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith("] WARNING a warning line"));
    QVERIFY(lines[2].endsWith("] CRITICAL a critical line"));
    QVERIFY(QFileInfo(app::current_log_path()).fileName().isEmpty());
}

void TestApp::two_starts_in_one_second_share_a_file()
{
    QTemporaryDir data;
    // Both starts must fall in one second: wait for a fresh second first.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QThread::msleep(5);
    app::setup_logging(data.filePath("logs"));
    qInfo("first run");
    const QString first = app::current_log_path();
    app::stop_logging();
    app::setup_logging(data.filePath("logs"));
    qInfo("second run");
    QCOMPARE(app::current_log_path(), first);
    const QStringList lines = log_lines();
    app::stop_logging();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith("first run") && lines[1].endsWith("second run"));
    QVERIFY(QFileInfo(first).fileName().contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.txt$")));
}

void TestApp::log_lines_stay_whole_across_threads()
{
    QTemporaryDir data;
    app::setup_logging(data.filePath("logs"));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < 200; ++i)
                qInfo("thread %d line %d %s", t, i, QByteArray(100, 'x').constData());
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(20000));
    const QStringList lines = log_lines();
    app::stop_logging();
    QCOMPARE(lines.size(), 800);
    for (const QString& line : lines)
        QVERIFY2(line.contains(QRegularExpression("\\] thread \\d line \\d+ x{100}$")), qPrintable(line));
}

// The icons reach every executable linking the node kinds, without initialising the resource.
void TestApp::node_icons_come_in_both_sizes()
{
    const QDir icons(":/luma/icons/nodes");
    const QStringList files = icons.entryList({"*.png"}, QDir::Files);
    QVERIFY(files.contains("fork.png"));
    QVERIFY(files.contains("generic.png"));
    for (const QString& file : files) {
        const int side = file.endsWith("@2x.png") ? 64 : 32;
        QCOMPARE(QImage(icons.filePath(file)).size(), QSize(side, side));
        const QString partner = side == 32 ? file.chopped(4) + "@2x.png" : file.chopped(7) + ".png";
        QVERIFY2(files.contains(partner), qPrintable(partner));
    }
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
