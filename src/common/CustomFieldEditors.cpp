#include "common/CustomFieldEditors.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/ClassDataText.h"
#include "common/SessionData.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/TimePicker.h"
#include "session/SessionContext.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace web = platform::web;

namespace {

constexpr int kRowHeight = 30;
constexpr int kColWidth = 121;
constexpr int kEditHeight = 22;
// Tag of a date picker whose stored date is Hijri: it is written back in that calendar.
constexpr std::int64_t kHijriDateTag = 1;

enum FieldType { ftText = 0, ftNumber, ftDate, ftTime, ftCheck, ftList, ftAuto };

bool arabicSession()
{
    SessionContext* m = CurrentSessionOrNull();
    return m && m->LangRTL;
}

// The custom-field services, through the session's facade.
ICustomFieldData& fieldData()
{
    auto* d = dynamic_cast<ICustomFieldData*>(&CurrentSession());
    if (!d)
        throw std::logic_error("CustomFieldEditors: the session offers no custom-field services");
    return *d;
}

std::string said(const char* ar, const char* en)
{
    return arabicSession() ? ar : en;
}

std::string pad(int v, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

bool parseInt(std::string_view s, int& out)
{
    if (s.empty())
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// An editor of a custom field: the control itself plus its field, which stays on the server.
class FieldTagHolder {
public:
    TClassFieldTag field;
};

template <class Base> class FieldEditor : public Base, public FieldTagHolder {
public:
    template <class... Args>
    FieldEditor(TClassFieldTag tag, web::Control* parent, Args&&... args)
        : Base(parent, "", std::forward<Args>(args)...)
    {
        field = std::move(tag);
    }
};

std::string fieldIdOf(const web::Control& c)
{
    const TClassFieldTag* f = ClassFieldOf(c);
    return f ? std::to_string(f->fieldId) : std::string();
}

std::string dateText(int d)
{
    int y = 0, m = 0, day = 0;
    DecodeIntDate(d, y, m, day);
    return pad(day, 2) + "/" + pad(m, 2) + "/" + pad(y, 4);
}

// Empty for a day with no Hijri date (after the Hijri year 1499).
std::string hijriText(int gregorian)
{
    const int hijri = gregorian ? SwitchIntDateCalendar(gregorian) : 0;
    return hijri ? dateText(hijri) : std::string();
}

// The picker's date as it is stored: Hijri when it came in as Hijri; empty when that calendar
// has no such day (CheckClassDataValues refuses it before a save).
std::string pickerValue(const web::DatePicker& p)
{
    if (p.isEmpty())
        return {};
    const int d = p.tag() == kHijriDateTag ? SwitchIntDateCalendar(p.date()) : p.date();
    return d ? dateText(d) : std::string();
}

void fillDatePicker(web::DatePicker& p, const std::string& v)
{
    int d = TextToIntDate(v);
    if (d <= 0 || !IsValidIntDate(d))
        return;
    const bool hijri = IsHijriIntDate(d);
    if (hijri)
        d = SwitchIntDateCalendar(d);
    if (!web::DatePicker::validDate(d))
        return;
    p.setTag(hijri ? kHijriDateTag : 0);
    p.setDate(d);
    p.setHijriText(hijriText(d));
}

void fillTimePicker(web::TimePicker& p, const std::string& v)
{
    const auto colon = v.find(':');
    int h = 0, m = 0;
    if (colon == std::string::npos || !parseInt(Trim(v.substr(0, colon)), h) ||
        !parseInt(Trim(v.substr(colon + 1, 2)), m))
        return;
    // Times written with the session's AM/PM setting.
    const std::string rest = v.substr(colon + 1);
    if (rest.find("PM") != std::string::npos && h >= 1 && h < 12)
        h += 12;
    else if (rest.find("AM") != std::string::npos && h == 12)
        h = 0;
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return;
    p.setTime(h * 100 + m);
}

bool isNumber(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

bool isDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string editorText(const web::Control& c)
{
    if (auto* e = dynamic_cast<const web::Edit*>(&c))
        return e->text();
    if (auto* cb = dynamic_cast<const web::ComboBox*>(&c))
        return cb->text();
    return {};
}

void freeChildren(web::Panel* panel)
{
    while (panel && !panel->children().empty())
        delete panel->children().front();
}

} // namespace

const TClassFieldTag* ClassFieldOf(const web::Control& c)
{
    const auto* h = dynamic_cast<const FieldTagHolder*>(&c);
    return h ? &h->field : nullptr;
}

void GetClassFieldValue(int FieldId, const std::string& Values, std::string& Value)
{
    Value.clear();
    for (const ClassDataPiece& piece : SplitClassData(Values)) {
        int id = 0;
        if (!parseInt(Trim(piece.fieldId), id) || id != FieldId)
            continue;
        Value = piece.value;
        return;
    }
}

void AddListItemsToCombo(web::ComboBox* Combo, const std::string& List)
{
    if (!Combo)
        return;
    std::size_t start = 0;
    while (start <= List.size()) {
        std::size_t bar = List.find('|', start);
        if (bar == std::string::npos)
            bar = List.size();
        const std::string item = Trim(List.substr(start, bar - start));
        if (!item.empty())
            Combo->addItem(item);
        start = bar + 1;
    }
}

void BuildClassDataEditors(web::Control* AOwner, web::Panel* Panel, const std::string& Values,
                           const std::string& ClassId)
{
    if (!Panel)
        return;
    SessionContext& m = CurrentSession();
    int classId = 0;
    // Only a number goes into the query text.
    if (!parseInt(Trim(ClassId), classId)) {
        ShowMainErrorMsg(said("رقم التصنيف غير صالح: ", "Invalid class number: ") + ClassId);
        return;
    }
    std::string sql;
    m.GetProvSQL("ClassData", sql);
    Tx60ADODataSet ds(nullptr, AOwner, "ClassData");
    OpenQueryWhere(AOwner, ds, "ClassData", sql + "=" + std::to_string(classId), "", true);
    if (!ds.active())
        return;

    const bool rtl = m.LangRTL;
    Panel->setRightToLeft(rtl);
    const int w = Panel->width();
    const int labelLeft = rtl ? 5 : w - 20 - kColWidth;
    const int editLeft = rtl ? kColWidth + 5 + 5 : w - 20 - kColWidth - 10 - kColWidth;

    int row = 0;
    for (ds.first(); !ds.eof(); ds.next(), ++row) {
        const int top = kRowHeight * row;
        const int fieldId = ds["Field_id"].asInteger();
        const int type = ds["Data_type"].isNull() ? 0 : ds["Data_type"].asInteger();
        const std::string name = ds["Field_name"].asString();
        if (type < ftText || type > ftAuto)
            continue;
        std::string v;
        GetClassFieldValue(fieldId, Values, v);
        const TClassFieldTag tag{fieldId, type, name};

        auto* label = new web::Label(Panel, "", web::Text(name));
        label->setBounds(labelLeft, top, kColWidth, kEditHeight);
        label->setAlignment(web::TextAlign::Right);
        label->show();

        web::Control* editor = nullptr;
        switch (type) {
        case ftText:
        case ftNumber: {
            auto* e = new FieldEditor<web::Edit>(tag, Panel);
            e->setText(v);
            editor = e;
            break;
        }
        case ftDate: {
            auto* p = new FieldEditor<web::DatePicker>(tag, Panel);
            p->setColor("white");
            fillDatePicker(*p, v);
            p->onChange = [p] { p->setHijriText(hijriText(p->date())); };
            editor = p;
            break;
        }
        case ftTime: {
            auto* p = new FieldEditor<web::TimePicker>(tag, Panel);
            fillTimePicker(*p, v);
            editor = p;
            break;
        }
        case ftCheck: {
            auto* c = new FieldEditor<web::CheckBox>(tag, Panel);
            c->setChecked(v == "True");
            c->setBounds(editLeft, top + 4, kColWidth, kEditHeight);
            editor = c;
            break;
        }
        case ftList: {
            auto* c = new FieldEditor<web::ComboBox>(tag, Panel, web::ComboStyle::Edit);
            c->setColor("white");
            std::string items;
            if (!ds["List_id"].isNull() &&
                fieldData().GetValueListItems(ds["List_id"].asInteger(), items))
                AddListItemsToCombo(c, items);
            c->setText(v);
            editor = c;
            break;
        }
        case ftAuto: {
            auto* e = new FieldEditor<web::Edit>(tag, Panel);
            if (!v.empty()) {
                e->setText(v);
                e->setReadOnly(true);
            } else {
                bool isFirst = false;
                std::string next;
                fieldData().GetNextClassFieldValue(classId, fieldId, isFirst, next);
                e->setText(next);
                e->setReadOnly(!isFirst);
            }
            editor = e;
            break;
        }
        }
        if (type != ftCheck)
            editor->setBounds(editLeft, top, kColWidth, kEditHeight);
        editor->show();
    }
    ds.close();
    Panel->setRightToLeft(rtl);
}

void CollectClassDataValues(web::Panel* Panel, std::string& Values)
{
    Values.clear();
    if (!Panel)
        return;
    for (web::Control* c : Panel->children()) {
        std::string id, value;
        if (auto* p = dynamic_cast<web::TimePicker*>(c)) {
            id = fieldIdOf(*c);
            if (!p->isEmpty())
                value = pad(p->time() / 100, 2) + ":" + pad(p->time() % 100, 2);
            if (value == "00:00")
                value.clear();
        } else if (auto* p = dynamic_cast<web::DatePicker*>(c)) {
            id = fieldIdOf(*c);
            value = pickerValue(*p);
        } else if (auto* b = dynamic_cast<web::CheckBox*>(c)) {
            id = fieldIdOf(*c);
            value = b->checked() ? "True" : "False";
        } else if (dynamic_cast<web::Edit*>(c) || dynamic_cast<web::ComboBox*>(c)) {
            id = fieldIdOf(*c);
            value = editorText(*c);
        } else {
            continue;
        }
        if (id.empty() || value.empty())
            continue;
        AppendClassData(Values, id, value);
    }
}

void GetClassDataValues(web::Panel* Panel, std::string& Values)
{
    CollectClassDataValues(Panel, Values);
}

bool CheckClassDataValues(web::Panel* Panel, std::string& message)
{
    message.clear();
    if (!Panel)
        return true;
    for (web::Control* c : Panel->children()) {
        const TClassFieldTag* h = ClassFieldOf(*c);
        if (!h)
            continue;
        if (auto* p = dynamic_cast<web::DatePicker*>(c)) {
            if (!p->isEmpty() && pickerValue(*p).empty()) {
                message = said("لا يوجد تاريخ هجري يقابل التاريخ المختار للحقل \"",
                               "The date chosen for the field \"") +
                          h->fieldName + said("\".", "\" has no Hijri date.");
                return false;
            }
            continue;
        }
        if (!dynamic_cast<web::Edit*>(c) && !dynamic_cast<web::ComboBox*>(c))
            continue;
        const std::string v = editorText(*c);
        if (h->dataType == ftNumber && !v.empty() && !isNumber(v)) {
            message = said("الحقل \"", "The field \"") + h->fieldName +
                      said("\" يقبل الأرقام فقط.", "\" takes a number only.");
            return false;
        }
        if (h->dataType == ftAuto && !v.empty() && !isDigits(v)) {
            message = said("الحقل \"", "The field \"") + h->fieldName +
                      said("\" يقبل رقماً صحيحاً موجباً فقط.", "\" takes a whole number only.");
            return false;
        }
    }
    return true;
}

void ShowOrgClassData(web::Control* Form, web::Panel* Panel, int ClassId, TCurrencyId EmpId,
                      TCurrencyId DeptId)
{
    freeChildren(Panel);
    if (ClassId <= 0)
        return;
    try {
        std::string values;
        fieldData().GetClassData(values, 0, 0, 0, DeptId, EmpId);
        BuildClassDataEditors(Form, Panel, values, std::to_string(ClassId));
    } catch (const std::exception& e) {
        // The record's screen still opens, without its custom fields.
        AppendLogLine(std::string("ShowOrgClassData: ") + e.what());
    }
}

void ShowNewClassData(web::Control* Form, web::Panel* Panel, int ClassId, TCurrencyId, TCurrencyId)
{
    freeChildren(Panel);
    if (ClassId != 0)
        BuildClassDataEditors(Form, Panel, "", std::to_string(ClassId));
}

bool SaveOrgClassData(web::Panel* Panel, int ClassId, int, TCurrencyId EmpId, TCurrencyId DeptId)
{
    if (ClassId <= 0)
        return true;
    std::string message;
    if (!CheckClassDataValues(Panel, message)) {
        ShowMainErrorMsg(message);
        return false;
    }
    std::string values;
    GetClassDataValues(Panel, values);
    SessionContext& m = CurrentSession();
    if (!fieldData().SaveDeptEmpClassData(values, m.LoginUserInfo.User_id, DeptId, EmpId)) {
        std::string text;
        m.GetLastErrorText(text);
        ShowMainErrorMsg(text);
        return false;
    }
    return true;
}

bool BuildCustomFieldsPivotSQL(const std::string& FieldIds, const std::string& Condition,
                               std::string& Columns)
{
    SessionContext& m = CurrentSession();
    if (fieldData().GetCustomFieldsPivotSQL(FieldIds, Condition, Columns))
        return true;
    ShowMainErrorMsg(m.LastErrorText);
    return false;
}
