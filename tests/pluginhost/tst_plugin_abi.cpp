// A plugin built as a shared library against the public header, loaded with QLibrary into a
// host that exports the interface the way the executable does.
#include "engine/handles.h"
#include "engine/node_registry.h"

#include <QLibrary>
#include <QTest>

using namespace luma::engine;

class TestPluginAbi : public QObject {
    Q_OBJECT
private slots:
    void loads_and_calls_through_the_interface();
};

void TestPluginAbi::loads_and_calls_through_the_interface()
{
    QLibrary library(QStringLiteral(ABI_PLUGIN_PATH));
    // Every host symbol the plugin uses is bound now, so a missing export fails here.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QVERIFY2(library.load(), qPrintable(library.errorString()));

    using SdkVersion = int32_t (*)();
    using GetInfo = void (*)(luma_plugin_info*);
    using Load = int32_t (*)(luma_load*);
    using Exercise = int (*)(luma_store*);
    auto sdk_version = reinterpret_cast<SdkVersion>(library.resolve("lplugin_sdk_version"));
    auto get_info = reinterpret_cast<GetInfo>(library.resolve("lplugin_get_info"));
    auto load = reinterpret_cast<Load>(library.resolve("lplugin_load"));
    auto exercise = reinterpret_cast<Exercise>(library.resolve("abi_plugin_exercise"));
    QVERIFY(sdk_version && get_info && load && exercise);
    QCOMPARE(sdk_version(), 1);

    luma_plugin_info info{};
    get_info(&info);
    QCOMPARE(QByteArray(info.id), QByteArray("io.example.abi"));

    NodeRegistry registry;
    luma_load handle = registry.start_load({});
    QCOMPARE(load(&handle), 0);
    registry.commit(handle);
    QVERIFY(registry.find("io.example.abi.kind"));

    luma::model::PropertyCollection collection;
    PropertyStore store("", collection);
    QCOMPARE(exercise(to_handle(&store)), 1);
    QVERIFY(library.unload());
}

QTEST_GUILESS_MAIN(TestPluginAbi)
#include "tst_plugin_abi.moc"
