#pragma once
// The department picker: the department tree; the caller receives the chosen Dept_id as text.
// Checks no right.
#include "platform/web/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::web {
class Button;
class TreeNode;
class TreeView;
} // namespace platform::web
class Tx60ADODataSet;

class TDepSelect : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DepSelect";

    // Closes itself at once when nobody is logged in.
    explicit TDepSelect(platform::web::Session& session);
    ~TDepSelect() override;

    std::unique_ptr<Tx60ADODataSet> db1;
    platform::web::TreeView* Firms = nullptr;
    platform::web::Button* btn_Ok = nullptr;
    platform::web::Button* btn_Cancel = nullptr;

    // The chosen department's Dept_id as text; empty after Cancel or with no departments.
    std::string SelectedDeptId;

    void LoadDepSelect();
    void FirmsChange(platform::web::TreeNode* node);
    void Button_Click(platform::web::Button* sender);
};

using TDepSelectCallback = std::function<void(int modalResult, TDepSelect& form)>;

// Empties the session picker's answer, loads the tree and shows it modally; returns at once.
// Callback gets 1 after Ok, 2 after Cancel or Escape.
void ShowDepSelect(TDepSelectCallback Callback);
