#include "common/NavButtons.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/ScreenRegistry.h"
#include "library/LibUtils.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/CheckBox.h"
#include "platform/web/DBEdit.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Form.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/SpeedButton.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace web = platform::web;
namespace db = platform::db;

namespace {

struct Prefix {
    TNavAction action;
    const char* text;
};

constexpr Prefix kClickOrder[] = {
    {TNavAction::Edit, "btn_Edit_"},     {TNavAction::Add, "btn_Add_"},
    {TNavAction::Cancel, "btn_Cancel_"}, {TNavAction::Save, "btn_Save_"},
    {TNavAction::Delete, "btn_Del_"},    {TNavAction::First, "btnFirst_"},
    {TNavAction::Prior, "btnPrior_"},    {TNavAction::Next, "btnNext_"},
    {TNavAction::Last, "btnLast_"},
};
constexpr Prefix kRefreshOrder[] = {
    {TNavAction::Add, "btn_Add_"},       {TNavAction::Edit, "btn_Edit_"},
    {TNavAction::Cancel, "btn_Cancel_"}, {TNavAction::Save, "btn_Save_"},
    {TNavAction::Delete, "btn_Del_"},    {TNavAction::First, "btnFirst_"},
    {TNavAction::Prior, "btnPrior_"},    {TNavAction::Next, "btnNext_"},
    {TNavAction::Last, "btnLast_"},
};

std::string lower(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

bool containsNoCase(std::string_view s, std::string_view what)
{
    return lower(s).find(lower(what)) != std::string::npos;
}

template <std::size_t N> TNavAction firstMatch(const Prefix (&order)[N], std::string_view name)
{
    for (const Prefix& p : order)
        if (containsNoCase(name, p.text))
            return p.action;
    return TNavAction::None;
}

const char* prefixOf(TNavAction a)
{
    for (const Prefix& p : kClickOrder)
        if (p.action == a)
            return p.text;
    return "";
}

Tx60ADODataSet* findDataSet(const TNavDataSets& dataSets, const std::string& name)
{
    for (Tx60ADODataSet* ds : dataSets)
        if (ds && SameTrimmedName(ds->Name, name))
            return ds;
    return nullptr;
}

bool enabledFor(TNavAction a, const Tx60ADODataSet& ds)
{
    const db::DatasetState st = ds.state();
    const bool browsing = st == db::DatasetState::Browse;
    switch (a) {
    case TNavAction::Add:
    case TNavAction::Edit:
        return browsing;
    case TNavAction::Cancel:
    case TNavAction::Save:
        return st == db::DatasetState::Edit || st == db::DatasetState::Insert;
    case TNavAction::Delete:
    case TNavAction::First:
    case TNavAction::Prior:
    case TNavAction::Next:
    case TNavAction::Last:
        return browsing && ds.recordCount() > 0;
    case TNavAction::None:
        break;
    }
    return false;
}

void refreshButton(web::Button& b, const TNavDataSets& dataSets)
{
    const std::string name = NormalizeNavButtonName(b.name());
    if (!containsNoCase(name, "_db"))
        return;
    bool on = false;
    try {
        const TNavAction a = NavRefreshAction(name);
        if (a != TNavAction::None)
            if (Tx60ADODataSet* ds = findDataSet(dataSets, NavDataSetName(name, a)))
                on = enabledFor(a, *ds);
    } catch (const std::exception& e) {
        // A button whose state cannot be worked out stays disabled; the screen goes on.
        AppendLogLine(std::string("RefreshNavButton ") + b.name() + ": " + e.what());
        on = false;
    }
    b.setEnabled(on);
}

// The form a control lives on is still one of its session's (a late answer may come after
// the screen closed).
bool formAlive(web::Session& s, web::Form* form)
{
    const auto forms = s.forms();
    return form && std::find(forms.begin(), forms.end(), form) != forms.end() && !form->closed();
}

void clickOn(web::Control& sender, const TNavDataSets& dataSets)
{
    if (!dynamic_cast<web::SpeedButton*>(&sender))
        return;
    const std::string name = NormalizeNavButtonName(sender.name());
    const TNavAction a = NavClickAction(name);
    if (a == TNavAction::None)
        return;
    const std::string dsName = NavDataSetName(name, a);
    Tx60ADODataSet* ds = findDataSet(dataSets, dsName);
    if (!ds)
        throw std::runtime_error("Dataset \"" + dsName + "\" not found");
    switch (a) {
    case TNavAction::Add:
        ds->insert();
        break;
    case TNavAction::Edit:
        ds->edit();
        break;
    case TNavAction::Cancel:
        ds->cancel();
        break;
    case TNavAction::Save:
        ds->post();
        break;
    case TNavAction::First:
        ds->first();
        break;
    case TNavAction::Prior:
        ds->prior();
        break;
    case TNavAction::Next:
        ds->next();
        break;
    case TNavAction::Last:
        ds->last();
        break;
    case TNavAction::Delete: {
        web::Session& s = sender.session();
        web::Form* form = sender.form();
        web::confirm(ChooseText("سيتم حذف هذا السجل ", "This record will be deleted "),
                     [&s, form, dataSets, dsName](int answer) {
                         if (answer != web::mrYes || !formAlive(s, form))
                             return;
                         if (Tx60ADODataSet* d = findDataSet(dataSets, dsName))
                             d->remove();
                     });
        break;
    }
    case TNavAction::None:
        break;
    }
}

} // namespace

std::string NormalizeNavButtonName(std::string_view name)
{
    std::string r(name);
    constexpr std::pair<const char*, const char*> kLong[] = {
        {"btnAdd_", "btn_Add_"}, {"btnSave_", "btn_Save_"},     {"btnEdit_", "btn_Edit_"},
        {"btnDel_", "btn_Del_"}, {"btnCancel_", "btn_Cancel_"},
    };
    for (auto [from, to] : kLong)
        r = StrReplace(r, from, to, rfReplaceAll | rfIgnoreCase);
    return r;
}

TNavAction NavClickAction(std::string_view normalizedName)
{
    return firstMatch(kClickOrder, normalizedName);
}

TNavAction NavRefreshAction(std::string_view normalizedName)
{
    return firstMatch(kRefreshOrder, normalizedName);
}

std::string NavDataSetName(std::string_view normalizedName, TNavAction action)
{
    return StrReplace(normalizedName, prefixOf(action), "", rfReplaceAll | rfIgnoreCase);
}

void Button_BDClick_(web::Form* /*form*/, web::Control& sender, const TNavDataSets& dataSets)
{
    clickOn(sender, dataSets);
}

void Button_BDClick_(web::Frame* /*frame*/, web::Control& sender, const TNavDataSets& dataSets)
{
    clickOn(sender, dataSets);
}

void UpdateNavButtons(web::Form* form, const TNavDataSets& dataSets)
{
    if (!form)
        return;
    for (web::Control* c : form->components())
        if (auto* b = dynamic_cast<web::Button*>(c))
            refreshButton(*b, dataSets);
}

void UpdateFrameNavButtons(web::Frame* frame, const TNavDataSets& dataSets)
{
    if (!frame)
        return;
    for (web::Control* c : frame->components())
        if (auto* b = dynamic_cast<web::SpeedButton*>(c))
            refreshButton(*b, dataSets);
}

namespace {
void bindByHint(web::Control* owner)
{
    if (!owner)
        return;
    for (web::Control* c : owner->components())
        if (auto* e = dynamic_cast<web::DBEdit*>(c); e && e->dataField().empty()) {
            const std::string hint = e->hint();
            if (!hint.empty()) {
                e->setDataField(hint);
                e->setHint({}); // a field name is no tooltip for the reader
            }
        }
}
} // namespace

void BindDBEditsByHint(web::Form* form)
{
    bindByHint(form);
}

void BindFrameDBEditsByHint(web::Frame* frame)
{
    bindByHint(frame);
}

int IndexOfCheckBox(web::ScrollBox* box, std::string_view caption)
{
    if (!box)
        return -1;
    const auto& kids = box->children();
    int found = -1;
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (auto* cb = dynamic_cast<web::CheckBox*>(kids[i]);
            cb && lower(cb->caption()) == lower(caption))
            found = static_cast<int>(i);
    return found;
}

void ClearScrollBox(web::ScrollBox* box)
{
    if (!box)
        return;
    web::Control* failed = nullptr;
    while (true) {
        const auto& kids = box->children();
        auto it =
            std::find_if(kids.begin(), kids.end(), [&](web::Control* c) { return c != failed; });
        if (it == kids.end())
            return;
        web::Control* c = *it;
        try {
            delete c;
        } catch (...) {
            failed = c;
        }
    }
}

void SetAllCheckBoxes(web::Control* component, bool checked)
{
    if (!component)
        return;
    const std::vector<web::Control*> owned =
        component->isNameScope() ? component->components() : component->children();
    for (web::Control* c : owned)
        if (auto* cb = dynamic_cast<web::CheckBox*>(c))
            cb->setChecked(checked);
}

web::CheckBox* AddScrollCheckBox(web::ScrollBox* box, const std::string& caption)
{
    auto* cb = new web::CheckBox(box, {}, web::Text(caption));
    cb->setAlign(web::Align::Top);
    return cb;
}
