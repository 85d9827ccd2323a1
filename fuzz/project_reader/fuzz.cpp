// Fuzz entry for the document readers. The first byte picks the reader, the rest is the
// document.
#include "project/project_file.h"

#include "model/id_mapper.h"
#include "model/project.h"

#include "../quiet_log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    if (size == 0)
        return 0;
    const QByteArrayView document(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    luma::model::Project project;
    luma::model::IdMapper paste(&project);
    QList<QUuid> top_level;
    luma::model::PropertyCollection preferences;
    switch (data[0] % 4) {
    case 0: {
        luma::model::IdMapper identity;
        luma::project::read_project(document, project, identity);
        break;
    }
    case 1: luma::project::read_preferences(document, preferences); break;
    case 2: luma::project::read_rack_list(document, project, paste); break;
    case 3: luma::project::read_node_list(document, project, paste, top_level); break;
    }
    // Whatever was read must be writable again.
    luma::project::project_document(project);
    return 0;
}
