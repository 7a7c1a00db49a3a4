#pragma once
// The dialogs the document browser and the assigned-documents list open on a document or a
// folder. Each dialog's own unit fills its entry from a static initialiser; an entry that is
// still empty means the dialog is not part of this program, and the action that would open it
// is shown disabled. The browser never includes the dialogs themselves, so the dialogs and the
// browser are built and tested apart.
#include "library/CurrencyId.h"

#include <functional>
#include <string>

namespace archive {

// Receives the dialog's modal result: 1 OK, 2 Cancel.
using ResultCallback = std::function<void(int modalResult)>;

struct DocDialogs {
    // Adding: one document into the folder (no screen-right test: the caller tested the
    // folder's add right), and many documents (files chosen in the dialog itself).
    std::function<void(ResultCallback, int folderId)> ShowDocAddOneInFolder;
    std::function<void(ResultCallback, int folderId, TCurrencyId treatmentId)> ShowAddManyDocs;
    // Check-in of a new version of a checked-out document.
    std::function<void(ResultCallback, int docId, int folderId, TCurrencyId treatmentId,
                       const std::string& docPathAndName)>
        ShowDocCheckIn;
    // Check-out of one document, of several ("id:name|id:name"), and preview. The check-outs
    // answer once the user has confirmed or cancelled.
    std::function<void(ResultCallback, int folderId, int docId, const std::string& docName,
                       const std::string& docPath)>
        ShowDocCopy;
    std::function<void(ResultCallback, int folderId, const std::string& docIds,
                       const std::string& docList, const std::string& path,
                       const std::string& namesForView)>
        ShowDocCopyList;
    std::function<void(int folderId, int docId, const std::string& docName)> ShowDocPreview;
    std::function<void(int docId)> ShowDocHistory;
    // Properties of a document and of a folder.
    std::function<void(ResultCallback, int docId, int folderId, TCurrencyId treatmentId,
                       const std::string& docPath, const std::string& docName)>
        ShowDocProp;
    std::function<void(ResultCallback, int folderId, const std::string& caption)> ShowFolderProp;
    // The document search.
    std::function<void()> ShowDocSearch;
    // Workflow: the assignment editor and the state change of one document.
    std::function<void(ResultCallback, int assignmentId, int folderId, int docId,
                       const std::string& displayName, TCurrencyId treatmentId, int empId,
                       int deptId)>
        ShowDocAssignUserEdit;
    std::function<void(ResultCallback, int docId, int folderId, int flowId,
                       TCurrencyId treatmentId, int empId, int deptId)>
        ShowStateChangeEdit;
};

// The program's one table of entries (filled at start, read afterwards).
DocDialogs& Dialogs();

} // namespace archive
