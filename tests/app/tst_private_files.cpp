// Files that can hold account tokens or what they did: the data folder is its owner's only
// (an existing one is tightened at start), log files and preference files are written 0600.
#include "base/logging.h"
#include "model/property_collection.h"
#include "pluginhost/app_paths.h"
#include "project/project_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr QFile::Permissions owner_rw = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions owner_rwx = owner_rw | QFile::ExeOwner;

// Only the owner bits; the user/group/other view of the same.
QFile::Permissions unix_bits(const QString& path)
{
    return QFile::permissions(path) &
           ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    void data_folder_logs_and_preferences_are_owner_only()
    {
        QTemporaryDir root;
        const QString data = root.filePath("data");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::setPermissions(data, owner_rwx | QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther));
        luma::pluginhost::set_app_paths_for_testing(root.path(), data);
        QVERIFY(luma::pluginhost::secure_data_dir());
        QCOMPARE(unix_bits(data), owner_rwx);

        luma::base::setup_logging(data + "/logs");
        const QString log = luma::base::current_log_path();
        luma::base::stop_logging();
        QCOMPARE(unix_bits(log), owner_rw);

        const QString prefs = data + "/plugins/io.ostrand.twitch/prefs.xml";
        luma::model::PropertyCollection values;
        QVERIFY(luma::project::write_preferences(prefs, values, values));
        QCOMPARE(unix_bits(prefs), owner_rw);
        // Written again over a file someone widened, it is narrowed again.
        QVERIFY(QFile::setPermissions(prefs, owner_rw | QFile::ReadOther));
        QVERIFY(luma::project::write_preferences(prefs, values, values));
        QCOMPARE(unix_bits(prefs), owner_rw);
        luma::pluginhost::set_app_paths_for_testing({}, {});
    }
};

QTEST_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
