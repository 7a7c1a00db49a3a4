#pragma once
// The relations of one correspondence record as the editor's relations tab shows them: the
// records it points to (one way: the related record gets no row back), with Add, Delete, Go To
// and View; and the dialog in which a new relation is composed (the related record, its type,
// a remark).
#include "library/CurrencyId.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Form.h"
#include "platform/web/Frame.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class ComboBox;
class Edit;
class Grid;
class Label;
class ToolBar;
} // namespace platform::web

class TGetRelationData : public platform::web::Form {
public:
    static constexpr const char* kFormName = "GetRelationData";
    explicit TGetRelationData(platform::web::Session& session);

    platform::web::ComboBox* cmbRelType = nullptr;
    platform::web::Label* xTreatSerial = nullptr;
    platform::web::Button* Button1 = nullptr;
    platform::web::Edit* xRemark = nullptr;

    TCurrencyId TreatmentId = 0;    // the record being edited
    TCurrencyId RelTreatmentId = 0; // the picked record; 0 until one is picked
    int RelId = 0;
    std::string RelName, Remark;

    void FillTypes();
    void Pick(TCurrencyId id, const std::string& serial, const std::string& name);
    // The refusal of Ok for these values ("" when they may be kept).
    static std::string Check(TCurrencyId treatmentId, TCurrencyId relTreatmentId, int relId,
                             bool arabic);

private:
    void btnOkClick();
};

// The session's dialog for the record, modal; the callback reads the dialog's fields.
void ShowGetRelationData(std::function<void(TGetRelationData&, int)> callBack,
                         TCurrencyId treatmentId);

class TTreatmentRelations : public platform::web::Frame {
public:
    TTreatmentRelations(platform::web::Control* parent, std::string name);

    platform::web::ToolBar* tbRel = nullptr;
    platform::web::Grid* x11dbGrid1 = nullptr;

    // The record shown (0: none, every button does nothing) and its folder.
    void SetRecord(TCurrencyId treatmentId, int folderId);
    void Reload();
    // Adds the relation the dialog composed: refused when it is the record itself, nothing
    // picked, or already stored; the store service tests the user's right.
    void AddRelation(TCurrencyId relTreatmentId, int relId, const std::string& relName,
                     const std::string& remark);
    void Run(const std::string& button);
    // Asked before an action: the editor saves its record first; false stops it.
    std::function<bool()> BeforeAction;

private:
    TCurrencyId currentRelated();

    TCurrencyId treatmentId_ = 0;
    int folderId_ = 0;
};
