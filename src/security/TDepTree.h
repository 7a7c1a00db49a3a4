#pragma once
// The department tree editor: main departments and sub-departments with their class and the
// class's custom-field values. One non-modal instance per session, freed when closed.
#include "library/CurrencyId.h"
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::web {
class Button;
class DataSource;
class DBEdit;
class DBLookupCombo;
class ScrollBox;
class SpeedButton;
class TreeNode;
class TreeView;
} // namespace platform::web
namespace platform::db {
class Dataset;
class Transaction;
} // namespace platform::db
class Tx60ADODataSet;

class TDepTree : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DepTree";
    static constexpr const char* kScreenKey = "Dep_Tree";

    // Closes itself at once when nobody is logged in.
    explicit TDepTree(platform::web::Session& session);
    ~TDepTree() override;

    std::unique_ptr<Tx60ADODataSet> db1;
    std::unique_ptr<platform::web::DataSource> ds1;
    std::unique_ptr<platform::db::Dataset> dbClasses;
    std::unique_ptr<platform::web::DataSource> dsClasses;
    Tx60MsgHolder Msg; // 100..105

    platform::web::TreeView* Firms = nullptr;
    platform::web::DBLookupCombo* cmbClass = nullptr;
    platform::web::DBEdit* xDept_id = nullptr;
    platform::web::DBEdit* xName_a = nullptr;
    platform::web::Button* btnSave = nullptr;
    platform::web::ScrollBox* ScrollBox1 = nullptr;
    platform::web::SpeedButton *btn_Save_db1 = nullptr, *btn_Cancel_db1 = nullptr,
                               *btn_Add_db1 = nullptr, *btn_Del_db1 = nullptr, *btn_Main = nullptr,
                               *btn_Close = nullptr;

    // The parent the next inserted department receives.
    TCurrencyId CurParentId = 0;

    // Reopens the departments and rebuilds the tree, staying on department stayOn when it is
    // still there (else the first); the details then show the current row.
    void LoadDepTree(TCurrencyId stayOn = 0);
    void FirmsChange(platform::web::TreeNode* node);
    // Add (a sub-department of the current row), Main (a main department), Delete.
    void btn_Add_db1Click(platform::web::SpeedButton* sender);
    void btnSaveClick();
    // The message item in the session's language.
    std::string MsgText(int item) const;

private:
    void dbAfterScroll();
    void db1BeforeInsert();
    void db1NewRecord();
    void dbBeforePost();
    void db1AfterPost();
    void db1BeforeEdit();
    void db1BeforeDelete();
    void db1AfterDelete();
    void db1Class_idChange();
    void guard(const std::string& action);
    void deleteCurrent();
    // Runs something that may post db1; a new department's number is taken inside the write
    // transaction its row is inserted in, which ends with the post either way.
    void posting(const std::function<void()>& work);

    std::unique_ptr<platform::db::Transaction> keyTx_;
    int lastClassId_ = -1;
    TCurrencyId stayAfterDelete_ = 0;
    bool loading_ = false;
};

// Brings the open editor to the front; else, with the "Open" right, shows the session's editor.
void ShowDepTree();
