#include "security/AdminFlagBoxes.h"

#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "platform/web/CheckBox.h"

using platform::web::CheckBox;
using platform::web::Text;

void AdminFlagBoxes::Add(platform::web::Control* parent, bool wholeLine,
                         std::function<void(CheckBox*)> clicked)
{
    const auto box = [&](const char* name, Text caption) {
        auto* c = new CheckBox(parent, name, std::move(caption));
        c->setWidth(wholeLine ? kit::kWholeLine : kit::TextWidth(c->captionText()) + 48);
        c->onChange = [clicked, c] { clicked(c); };
        return c;
    };
    xGGAdd = box("xGGAdd", Text("اضافة / تعديل  مجموعة", "Add/edit group"));
    xGGDelete = box("xGGDelete", Text("حذف مجموعة", "Delete group"));
    xGAddUser = box("xGAddUser", Text("اضافة / تعديل مستخدم", "Add/edit user"));
    xGDeleteUser = box("xGDeleteUser", Text("حذف مستخدم", "Delete user"));
    xGEditPerm = box("xGEditPerm", Text("تعديل الصلاحيات", "Edit permissions"));
    xGViewUserLog = box("xGViewUserLog", Text("رؤية سجل مستخدم", "View user log"));
}

void AdminFlagBoxes::Show(int features) const
{
    TzSecUserInfo info;
    SetUserFeatureBits(features, info);
    xGGAdd->setChecked(info.secUser.CanAddGroup);
    xGGDelete->setChecked(info.secUser.CanDelGroup);
    xGAddUser->setChecked(info.secUser.CanAddUser);
    xGDeleteUser->setChecked(info.secUser.CanDelUser);
    xGEditPerm->setChecked(info.secUser.CanEditPerm);
    xGViewUserLog->setChecked(info.secUser.CanViewUserLog);
}

TzSecUsersPreviliges AdminFlagBoxes::Flags() const
{
    TzSecUsersPreviliges p;
    p.CanAddGroup = xGGAdd->checked();
    p.CanDelGroup = xGGDelete->checked();
    p.CanAddUser = xGAddUser->checked();
    p.CanDelUser = xGDeleteUser->checked();
    p.CanEditPerm = xGEditPerm->checked();
    p.CanViewUserLog = xGViewUserLog->checked();
    return p;
}
