#pragma once
// Edit Job as the user drives it: a job folder, then one of its board files
// clicked in the list.

#include "app/jobdirlist.h"
#include "app/jobedit.h"
#include "common/filelistbox.h"

#include <QString>

namespace tvx::test {

// Clicks `file` in Edit Job's list of board files.
inline JobEdit& pickBoardFile(JobEdit& e, const QString& file)
{
    FileListBox* list = e.jobfile();
    for (int i = 0; i < list->listCount(); ++i)
        if (list->fileName(i) == file)
            list->setListIndex(i);
    e.jobfile_Click();
    return e;
}

// Edit Job over the job folder `job`, with `file` chosen in its list.
inline JobEdit& editJobAt(const QString& job, const QString& file)
{
    JobEdit& e = jobedit();
    e.jobdir()->setPath(job);
    return pickBoardFile(e, file);
}

} // namespace tvx::test
