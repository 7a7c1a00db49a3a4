/*
 * Keeps the screen registry as one function-local vector, built on first use from a fixed table of
 * the system's screens and then extended by RegisterScreen. ScreenList exposes the vector as it
 * stands. GetScreenCaption looks up the first entry with a matching key and returns its name in
 * the session's language. Two small text helpers live here too: a name comparison that ignores
 * case and surrounding spaces, and a formatter that turns an hhmm integer into "hh:mm".
 */
#include "common/ScreenRegistry.h"

#include "common/AppTexts.h"

#include <algorithm>
#include <cctype>

namespace {

// The vector is a function-local static, so it is built on the first call from any file. That
// includes a RegisterScreen made during another file's static initialisation, when a
// namespace-scope vector could still be empty. Entries keep table order, then registration order.
std::vector<TScreen_List>& registry()
{
    // Key, English name, Arabic name; blanks inside the names belong to them.
    static std::vector<TScreen_List> list{
        {"Group_Details", "Group_Details", "بيانات مجموعة"},
        {"Dep_Tree", "Departments tree", "قوائم الأقسام والإدارات"},
        {"User_Details", "User_Details", "بيانات مستخدم"},
        {"L_Dap_Manager", "L_Dap_Manager", "مدير الدليل النشط"},
        {"Group_Sec", "Group_Sec", "المجموعات والمستخدمين"},
        {"Setup_list_Form", "Setup_list_Form", "اعداد قوائم البرنامج "},
        {"Migrate_Form", "Object Edit", "تحرير الموضوعات"},
        {"Mail_Sender", "Mail Sender", "مرسل الرسائل"},
        {"Doc_Barcode_Print", "BarCode printer", "طابع الباركود"},
        {"Rep_Folder_Documents", "Folder Details report ", "تقرير معلومات عن مجلد"},
        {"Rep_Assignment_Documents", "Assigned Document to user report",
         "تقرير وثائق مخصصة لمستخدم خلال فترة "},
        {"Rep_Late_Document", "Late Document report", "تقرير الوثائق المتأخرة"},
        {"Rep_User_Performance", "User Performance report", "تقرير اداء الموظفين على المعاملات"},
        {"Treatment_Barcode_Print", "Treatment BarCode printer", " طباعة الباركود للمعاملة"},
        {"Emp_List", "Employees List", "قوائم الموظفين"},
        {"Setup_Value_List", "Value Lists", " قائمة مخصصة "},
        {"Setup_Classes", "Setup Classes", "اعداد تصنيف"},
        {"Setup_Properities_form", "Custom Fields", "حقول مختارة"},
        {"Flow_State_List", "WorkFlow State Edit", "تحرير حالة خريطة التدفق "},
        {"WorkFlow_Edit", "WorkFlow Edit", "خريطة التدفق"},
        {"State_Edit", "State list Edit", "تحرير قائمة الحالة"},
        {"Treat_Entity", "Treatment  Entity", "جهات المعاملة "},
        {"Treat_File_OF_Saved", "Treatment File OF Saved", "ملفات حفظ المعاملة "},
        {"Treat_priority_level", "Treatment priority level", "اولوية المعاملات "},
        {"Treat_Source_type", "State list Edit", "تحرير قائمة الحالة"},
        {"Treat_type", "Treatment type", "نوع المعاملة"},
        {"Treat_Direction", "State list Edit", "تحرير قائمة الحالة"},
        {"Treat_Relationships", "Treatment Relationships", "انواع العلاقات بين المعاملات"},
        {"Folder_Edit", "Edit folder", "بيانات مجلد"},
        {"Doc_Copy", "Check-out document", "اخراج مستند من الأرشيف"},
        {"Doc_Preview", "Document Preview", "عرض وثيقة"},
        {"Doc_History", "Document History", "تاريخ الوثيقة"},
        {"Doc_Find", "Document search", "البحث عن وثيقة"},
        {"Doc_Assign_User_Edits", "Document Assign to user", " تحديد مستخدم لوثيقة"},
        {"State_Change_Edit", "Workflow Change State", "تغيير حالة وثيقة "},
        {"Doc_Prop", "Document- Folder  properties", "خصائص وثيقة - مجلد"},
        {"Doc_Add_One", "Add new document", "إضافة مستند جديد"},
        {"Add_Many_Docs", "Add multiple documents", "إضافة مجموعة مستندات"},
        {"Doc_Check_IN", "Check in document", "ادخال مستند"},
        {"Doc_Search", "Document search", "البحث عن وثيقة"},
        {"Doc_Admin_Form", "View All Document", "اظهار كل الملفات "},
        {"General_Table_Form", "Data Entry", "ادخال البيانات"},
        {"Rep_DocHistory", "Treatment History report", "تقرير تاريخ المعاملة "},
        {"Treatment_History", "Treatment History", "تاريخ المعاملة"},
        {"Treatment_search", "Treatment search", "البحث عن معاملة "},
        {"Doc_Treatment_Admin", "Document Treatments", "معاملات الوثائق"},
        {"Treatment_Edit", "Treatment Edit", " تحرير المعاملة"},
        {"Notification_View_Edit", "Notification Edit", "اعداد تنبيه"},
        {"Assignment_List_Edit", "Assignment List", "قائمة المحول لى"},
        {"Doc_Treatment_Admin", "Document Treatments Assigned", "  معاملات الوثائق الموجهه"},
        {"Treatment_Late", "Treatments Late", "المعاملات المتأخرة"},
        {"Options_Edit", "Program options", "خيارات تشغيل البرنامج"},
        {"Recalculatecustomerledger", "Recalculate customer ledger", "اعادة حساب أرصدة العملاء"},
        {"My_SQL_Form", "My_SQL_Form", "اعداد قوائم البرنامج "},
        {"Rep_User_Table", "Card Print", "طباعة الكروت"},
        {"Groups_List", "Employee Groups", "مجموعات الموظفين"},
        {"Group_Edit", "Employees for specific group", "الموظفين لمجموعة محددة"},
        {"Permision_State_Edit", "Permision State Edit", "تحرير صلاحيات الحالة "},
    };
    // Doc_Treatment_Admin appears twice in the table; both entries show in ScreenList, but
    // GetScreenCaption only ever returns the first one's name.
    return list;
}

// Only the space character is trimmed, not tabs or other blanks; an all-space string gives ""
// because the second loop stops at b.
std::string trimUpper(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    std::string r = s.substr(b, e - b);
    // The cast to unsigned char keeps bytes above 127, such as those of UTF-8 Arabic text, from
    // reaching toupper as negative values, which it does not accept.
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

} // namespace

void RegisterScreen(const std::string& key, const std::string& screenNameE,
                    const std::string& screenNameA)
{
    // No check for an existing key: a second registration for a key adds a second entry that
    // lookups never reach.
    registry().push_back({key, screenNameE, screenNameA});
}

const std::vector<TScreen_List>& ScreenList()
{
    return registry();
}

std::string GetScreenCaption(const std::string& key)
{
    const auto& list = registry();
    // Linear scan in registration order with an exact, case-sensitive comparison, so the first
    // entry for a key wins.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.Key == key; });
    if (it == list.end())
        return {};
    // An unknown key has already returned "" above; here ChooseText picks between the Arabic and
    // English names for the session.
    return ChooseText(it->ScreenNameA, it->ScreenNameE);
}

bool SameTrimmedName(const std::string& a, const std::string& b)
{
    return trimUpper(a) == trimUpper(b);
}

std::string IntTimeToHHMM(int time)
{
    // Left-padded with zeros to four digits, then split after the second digit: 930 -> "0930" ->
    // "09:30", 5 -> "0005" -> "00:05", and 12345 keeps "1234" -> "12:34".
    std::string s = std::to_string(time);
    if (s.size() < 4)
        s.insert(0, 4 - s.size(), '0');
    return s.substr(0, 2) + ":" + s.substr(2, 2);
}
