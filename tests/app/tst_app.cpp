// The application shell: its own plugin record, its language files and texts, its node icons.
#include "app/rack_names.h"
#include "locale/locale_list.h"
#include "model/new_rack_name.h"
#include "model/project.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin.h"
#include "support/log_capture.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace luma;

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void new_racks_are_named_in_the_application_language();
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
