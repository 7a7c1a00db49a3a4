#pragma once
// The properties of one document or one folder, apart from its file: remarks, keywords, class
// and custom values, the documents it is related to, the class of its current assignment and
// its workflow state. Every write goes through the store services, which test the user's
// rights on the folder or document; a state change runs the workflow engine's dialog.
#include "archive/DocDialogs.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>

namespace platform::web {
class Button;
class ComboBox;
class Edit;
class Grid;
class Label;
class PageControl;
class Panel;
class ScrollBox;
class TabSheet;
class VectorRowSource;
} // namespace platform::web

class TDocProp : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocProp";
    static constexpr const char* kScreenKey = "Doc_Prop";
    explicit TDocProp(platform::web::Session& session);
    ~TDocProp() override;

    // What the opener sets before Fill.
    int DocId = 0; // 0: the folder FolderId
    int FolderId = 0;
    std::string DisplayName, DocPath;
    TCurrencyId TreatmentId = 0;

    platform::web::Label* xDocName = nullptr;
    platform::web::PageControl* Pages = nullptr;
    platform::web::TabSheet *Page_1 = nullptr, *Page_2 = nullptr, *Page_3 = nullptr,
                            *Page_4 = nullptr;
    platform::web::Edit *xRemarks = nullptr, *xKeywords = nullptr;
    platform::web::Edit *xClassName = nullptr, *xClassNameAssign = nullptr;
    platform::web::Button* xClassName_ = nullptr;
    platform::web::ScrollBox *ScrollBox1 = nullptr, *ScrollBox2 = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Button *btnAddRel = nullptr, *btnDelRel = nullptr, *btnRelProp = nullptr,
                          *btnRelView = nullptr;
    platform::web::Panel* pnlWorkflow = nullptr;
    platform::web::Button *btnUserAssignment = nullptr, *btnChangeState = nullptr;
    platform::web::ComboBox *xFlowwork = nullptr, *xStateID = nullptr;
    platform::web::Button *btnOk = nullptr, *btnCancel = nullptr;

    int ClassId = 0;       // xClassID
    int AssignClassId = 0; // xClassAssinID

    // Reads everything shown (steps of the opening).
    void Fill();
    void OpenRelations();
    void LoadWorkflow();
    void xFlowworkChange();
    // Shows the class and builds its editors with no values, as the class picker's OK does.
    void ChooseClass(int classId, const std::string& name);
    // Stores; True when saved (the form then closes with OK).
    bool Save();
    // Relates the document to relDocId as the search picker's OK does.
    void AddRelation(int relDocId);
    void btnDelRelClick();
    void btnRelPropClick();
    void btnRelViewClick();
    void btnChangeStateClick();
    void btnUserAssignmentClick();

    // The relation rows' Rel_Doc_ID, for tests.
    int RelationCount() const;

private:
    void fillAssignmentClass();
    void buildClassEditors(platform::web::ScrollBox* box, int classId, const std::string& values,
                           bool inheritedReadOnly);
    bool currentRelation(int& row) const;
    platform::web::VectorRowSource* relations_ = nullptr;
};

void ShowDocProp(archive::ResultCallback callBack, int docId, int folderId,
                 TCurrencyId treatmentId, const std::string& docPath, const std::string& docName);
void ShowFolderProp(archive::ResultCallback callBack, int folderId, const std::string& caption);
