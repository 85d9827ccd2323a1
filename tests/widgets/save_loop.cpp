// The crash test's victim: saves a growing project to the file named by its argument, over
// and over, until it is killed. It goes on from what the file holds (racks "0" to "k − 1")
// and starts again from one rack after a hundred, so the documents stay small.
#include "model/id_mapper.h"
#include "model/project.h"
#include "project/project_file.h"
#include "base/project_save.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace luma;

namespace {

void add_rack(model::Project& project)
{
    auto rack = std::make_unique<model::Rack>();
    rack->set_name(QString::number(project.profile().size()));
    const QUuid id = QUuid::createUuid();
    project.add_rack(id, std::move(rack));
    project.profile().insert(project.profile().size(), id);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto project = std::make_unique<model::Project>();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        model::IdMapper identity;
        project::read_project(file.readAll(), *project, identity);
    }
    std::puts("saving");
    std::fflush(stdout);
    for (bool first = true;; first = false) {
        if (project->profile().size() >= 100)
            project = std::make_unique<model::Project>();
        add_rack(*project);
        const QString error = base::save_project_file(path, project::project_document(*project),
                                                         3, first);
        if (!error.isNull()) {
            std::fprintf(stderr, "save failed: %s\n", qUtf8Printable(error));
            return 1;
        }
    }
}
