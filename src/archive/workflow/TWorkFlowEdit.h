#pragma once
// The workflow editor: the workflows (code, name, description, document class) and the
// ordered states of the chosen one, which the state editor adds and edits. A frame, shown in
// the frame host ("WorkFlowEdit") or in a tab of the setup window; without the "Open" right of
// "WorkFlow_Edit" it stays empty.
#include "platform/web/Frame.h"

#include <string>

namespace platform::web {
class Button;
class Edit;
class Grid;
class Label;
class Panel;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}

class TWorkFlowEdit : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TWorkFlowEdit";
    static constexpr const char* kScreenKey = "WorkFlow_Edit";

    TWorkFlowEdit(platform::web::Control* parent, std::string name);

    kit::CaptionFrame* FormCap = nullptr;
    platform::web::Grid* GFlows = nullptr; // the workflows
    platform::web::Grid* G = nullptr;      // the chosen workflow's states
    platform::web::Edit *xflow_ID = nullptr, *xFlowName = nullptr, *dbmmoDescription = nullptr;
    platform::web::Label* xClassName = nullptr;
    platform::web::Button* xUse_In_Class_Id__ = nullptr;
    platform::web::Button *btnAdd_db = nullptr, *btnSave_db = nullptr, *btn_cancel_db = nullptr,
                          *btnDel_db = nullptr, *btnRefresh = nullptr;
    platform::web::Button *btnAdd_DB2 = nullptr, *btn_Edit_DB2 = nullptr,
                          *btn_Delete_db2 = nullptr;

    // The workflow shown (0: a new one not saved yet).
    int FlowId() const { return flowId_; }

    void btnRefreshClick();
    void btnAdd_dbClick();
    void btnSave_dbClick();
    void btn_cancel_dbClick();
    void btnDel_dbClick();
    void xUse_In_Class_Id_OnButtonClick();
    void btnAdd_DB2Click();
    void btn_Edit_DB2Click();
    void btn_Delete_db2Click();

private:
    void loadFlows(int select);
    void dbAfterScroll();
    void loadStates(int select = 0);
    int flowId_ = 0;
    int classId_ = 0;
};

// Brings an open editor to the front; else, with the "Open" right of "WorkFlow_Edit", shows
// one in the frame host.
void ShowWorkFlowEdit();
