#pragma once
// The dataset of every screen: the platform dataset with a guard that runs before a record is
// inserted, edited or deleted. The guard can forbid each operation, ask a rights holder, refuse
// changes to a posted record or to a record other data refers to, and confirm a delete. With
// the defaults (which every screen keeps) it does nothing, so insert, edit and delete reach the
// screen's own before-events unchanged.
//
// A refusal ends the operation with a silent abort (after an error box where one is due); the
// dataset stays in its previous state.
#include "platform/db/Dataset.h"

#include <memory>
#include <string>

class Tx60Security;

namespace platform::web {
class Control;
}

enum class Tx60CheckModeType { cm_None, cm_Delete, cm_Edit, cm_All };

class Tx60ADODataSet : public platform::db::Dataset {
public:
    // owner: the form or frame holding the dataset; its reading order picks the language of
    // the guard's messages (the application's when there is none) and its name starts the
    // configuration errors.
    explicit Tx60ADODataSet(platform::db::Connection* conn = nullptr,
                            platform::web::Control* owner = nullptr, std::string name = {});
    ~Tx60ADODataSet() override;

    std::string Name;
    platform::web::Control* Owner = nullptr;

    bool _ConfirmDel = false;          // ask before deleting
    Tx60Security* _Security = nullptr; // rights consulted before each operation (not owned)
    std::string _ConfirmFieldE;        // its text ends the English delete question
    std::string _ConfirmFieldA;        // its text ends the Arabic delete question
    std::string _CheckSQL;             // sub-query of the related-data check
    std::string _CheckFields;          // key fields of the check, separated by ";"
    std::string _PostedField;          // Boolean field marking a posted record
    std::string _CheckTable;           // table of the check; from the first "." on dropped
    Tx60CheckModeType _CheckMode = Tx60CheckModeType::cm_None;
    std::string _PostedMsg_e, _PostedMsg_a; // own refusals for a posted record
    std::string _SQLWhere, _SQLOrder, _SQLSelect;
    bool _AllowAdd = true, _AllowDel = true, _AllowEdit = true;

    static std::string About() { return "v7.2013-10-25"; }

    // With _SQLSelect not blank the command text becomes _SQLSelect [+ " Where " + _SQLWhere]
    // [+ " Order By " + _SQLOrder]; otherwise it is left alone.
    void BuildSQL();
    // The sum of a field over all records, on a read-only clone (this cursor does not move);
    // 0 when there is no such field.
    long double CalcFieldSum(const std::string& fieldName) const;

    // The related-data count statement for the current record, key values bound to params:
    // "Select Count (*) As The_Total_Count From T Where ((F1=?) And (F2=?) And Exists (CheckSQL));"
    // Empty when the check cannot be built (blank key value, unsupported field type).
    std::string CheckStatement(platform::db::Params& params) const;

protected:
    void doBeforeInsert() override;
    void doBeforeEdit() override;
    void doBeforeDelete() override;

private:
    bool ownerRightToLeft() const;
    std::string prefix() const; // owner name + "." + dataset name
    bool relatedDataCheck();
    void refusePosted();
    void confirmDelete();

    // A delete confirmed by an answer that came after the first attempt ended.
    bool confirmedDelete_ = false;
    std::shared_ptr<bool> alive_;
};
