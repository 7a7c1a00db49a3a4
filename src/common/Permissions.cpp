#include "common/Permissions.h"

#include "common/ScreenRegistry.h"
#include "library/LibUtils.h"
#include "session/SessionContext.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::string_view kSep = "|";

bool bit(int mask, int value)
{
    return (mask & value) != 0;
}

// The flags of each record in record order, so that packers and texts share one list.
std::array<bool*, 6> userFlags(TzSecUsersPreviliges& p)
{
    return {&p.CanAddGroup, &p.CanDelGroup, &p.CanAddUser,
            &p.CanDelUser,  &p.CanEditPerm, &p.CanViewUserLog};
}
std::array<const bool*, 6> userFlags(const TzSecUsersPreviliges& p)
{
    return {&p.CanAddGroup, &p.CanDelGroup, &p.CanAddUser,
            &p.CanDelUser,  &p.CanEditPerm, &p.CanViewUserLog};
}
std::array<bool*, 5> folderFlags(TzSecFolderPreviliges& p)
{
    return {&p.CanAdd, &p.CanDel, &p.CanMove, &p.CanLock, &p.CanAssign};
}
std::array<const bool*, 5> folderFlags(const TzSecFolderPreviliges& p)
{
    return {&p.CanAdd, &p.CanDel, &p.CanMove, &p.CanLock, &p.CanAssign};
}
std::array<bool*, 8> docFlags(TzSecDocPreviliges& p)
{
    return {&p.CanAdd,  &p.CanCopyOut, &p.CanDel,  &p.CanCheck,
            &p.CanUndo, &p.CanMove,    &p.CanEdit, &p.CanLock};
}
std::array<const bool*, 8> docFlags(const TzSecDocPreviliges& p)
{
    return {&p.CanAdd,  &p.CanCopyOut, &p.CanDel,  &p.CanCheck,
            &p.CanUndo, &p.CanMove,    &p.CanEdit, &p.CanLock};
}

template <std::size_t N> void decode(int mask, const std::array<bool*, N>& flags)
{
    for (std::size_t i = 0; i < N; ++i)
        *flags[i] = bit(mask, 1 << i);
}
template <std::size_t N> int encode(const std::array<const bool*, N>& flags)
{
    int mask = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (*flags[i])
            mask |= 1 << i;
    return mask;
}

template <std::size_t N> void setAll(const std::array<bool*, N>& flags, bool value)
{
    for (bool* f : flags)
        *f = value;
}

const char* boolText(bool b)
{
    return b ? "TRUE" : "FALSE";
}

// Fields joined by "|": nothing before the first, nothing after the last.
class Fields {
public:
    Fields& add(std::string_view v)
    {
        if (count_++ > 0)
            text_ += kSep;
        text_ += v;
        return *this;
    }
    Fields& add(long long v) { return add(std::to_string(v)); }
    Fields& add(int v) { return add(std::to_string(v)); }
    Fields& add(bool v) { return add(std::string_view(boolText(v))); }
    Fields& add(const char* v) { return add(std::string_view(v)); }
    Fields& add(const std::string& v) { return add(std::string_view(v)); }
    template <std::size_t N> Fields& flags(const std::array<const bool*, N>& f)
    {
        for (const bool* b : f)
            add(*b);
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    int count_ = 0;
};

// A currency-typed id field: a whole number, 0 when the token is not one.
TCurrencyId cutCurrencyId(std::string& s)
{
    const std::string token = CutToken(s, kSep);
    std::size_t b = 0, e = token.size();
    while (b < e && std::isspace(static_cast<unsigned char>(token[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(token[e - 1])))
        --e;
    if (b == e)
        return 0;
    std::size_t i = b;
    bool negative = false;
    if (token[i] == '-' || token[i] == '+')
        negative = token[i++] == '-';
    if (i == e)
        return 0;
    TCurrencyId value = 0;
    for (; i < e; ++i) {
        const char c = token[i];
        if (c < '0' || c > '9')
            return 0;
        if (value > (INT64_MAX - (c - '0')) / 10)
            return 0;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

template <std::size_t N> void cutFlags(std::string& s, const std::array<bool*, N>& flags)
{
    for (bool* f : flags)
        *f = CutTokenBool(s, kSep);
}

} // namespace

// --- Masks and records ------------------------------------------------------------------------

void SetUserFeatureBits(int features, TzSecUserInfo& userInfo)
{
    decode(features, userFlags(userInfo.secUser));
}

void SetUserPermissionBits(int features, int folderPerm, int docPerm, int treatPerm,
                           TzSecUserInfo& userInfo)
{
    decode(features, userFlags(userInfo.secUser));
    decode(folderPerm, folderFlags(userInfo.secFolder));
    decode(docPerm, docFlags(userInfo.secDoc));
    decode(treatPerm, docFlags(userInfo.secTreat));
}

void GetUserFeatureBits(const TzSecUserInfo& userInfo, int& features)
{
    features = encode(userFlags(userInfo.secUser));
}

void GetUserPermissionBits(const TzSecUserInfo& userInfo, int& features, int& folderPerm,
                           int& docPerm, int& treatPerm)
{
    features = encode(userFlags(userInfo.secUser));
    folderPerm = encode(folderFlags(userInfo.secFolder));
    docPerm = encode(docFlags(userInfo.secDoc));
    treatPerm = encode(docFlags(userInfo.secTreat));
}

int ScreenRightBits(const TzSecUsersFormPreviliges& right)
{
    return (right.CanOperate ? 1 : 0) | (right.CanAdd ? 2 : 0) | (right.CanEdit ? 4 : 0) |
           (right.CanDel ? 8 : 0);
}

void SetScreenRightBits(int features, TzSecUsersFormPreviliges& right)
{
    right.CanOperate = bit(features, 1);
    right.CanAdd = bit(features, 2);
    right.CanEdit = bit(features, 4);
    right.CanDel = bit(features, 8);
}

// --- Permission texts -------------------------------------------------------------------------

std::string ScreenRightsToStr(const TScreenRights& screenPerms)
{
    Fields f;
    for (const auto& r : screenPerms)
        f.add(r.ScreenKey).add(r.CanOperate).add(r.CanAdd).add(r.CanEdit).add(r.CanDel);
    return f.text();
}

void UserAccountToStr(const TzSecUserInfo& userInfo, const TScreenRights& screenPerms,
                      std::string& userGrPerm, std::string& userScrPerm)
{
    Fields f;
    f.add(userInfo.User_id)
        .add(static_cast<long long>(userInfo.Dept_ID))
        .add(userInfo.Dept_Name)
        .add(static_cast<long long>(userInfo.Emp_Id))
        .add(userInfo.Emp_Name)
        .add(userInfo.User_name)
        .add(userInfo.Parent_ID)
        .add(userInfo.Group_Name)
        .flags(userFlags(userInfo.secUser));
    userGrPerm = f.text();
    userScrPerm = ScreenRightsToStr(screenPerms);
}

void StrToUserAccount(std::string s, TzSecUserInfo& userInfo)
{
    userInfo.User_id = CutTokenInt(s, kSep);
    userInfo.Dept_ID = cutCurrencyId(s);
    userInfo.Dept_Name = CutToken(s, kSep);
    userInfo.Emp_Id = cutCurrencyId(s);
    userInfo.Emp_Name = CutToken(s, kSep);
    userInfo.User_name = CutToken(s, kSep);
    userInfo.Parent_ID = CutTokenInt(s, kSep);
    userInfo.Group_Name = CutToken(s, kSep);
    cutFlags(s, userFlags(userInfo.secUser));
}

void DocAccountToStr(const TzSecUserInfo& userInfo, std::string& s)
{
    Fields f;
    f.add(userInfo.User_id)
        .add(userInfo.User_name)
        .add(userInfo.Parent_ID)
        .flags(userFlags(userInfo.secUser))
        .flags(folderFlags(userInfo.secFolder))
        .flags(docFlags(userInfo.secDoc))
        .flags(docFlags(userInfo.secTreat));
    s = f.text();
}

void StrToDocAccount(std::string s, TzSecUserInfo& userInfo)
{
    userInfo.User_id = CutTokenInt(s, kSep);
    userInfo.User_name = CutToken(s, kSep);
    userInfo.Parent_ID = CutTokenInt(s, kSep);
    cutFlags(s, userFlags(userInfo.secUser));
    cutFlags(s, folderFlags(userInfo.secFolder));
    cutFlags(s, docFlags(userInfo.secDoc));
    cutFlags(s, docFlags(userInfo.secTreat));
}

TScreenRights StrToScreenRights(std::string s, bool withCaptions)
{
    TScreenRights list;
    while (!s.empty() && s != kSep) {
        TzSecUsersFormPreviliges r;
        r.ScreenKey = CutToken(s, kSep);
        if (withCaptions) {
            r.ScreenNameA = GetScreenCaption(r.ScreenKey);
            r.ScreenNameE = r.ScreenNameA;
        }
        r.CanOperate = CutTokenBool(s, kSep);
        r.CanAdd = CutTokenBool(s, kSep);
        r.CanEdit = CutTokenBool(s, kSep);
        r.CanDel = CutTokenBool(s, kSep);
        list.push_back(std::move(r));
    }
    return list;
}

// --- Login and the screen test ----------------------------------------------------------------

void SetLoginAccount(const std::string& userGrPerm, const std::string& userScrPerm,
                     TzSecUserInfo& userInfo, TScreenRights& screenRights)
{
    StrToUserAccount(userGrPerm, userInfo);
    screenRights.clear();
    if (userScrPerm.empty()) {
        for (const TScreen_List& screen : ScreenList())
            screenRights.push_back(
                {screen.Key, screen.ScreenNameA, screen.ScreenNameE, true, true, true, true});
    } else {
        screenRights = StrToScreenRights(userScrPerm, true);
    }
    setAll(folderFlags(userInfo.secFolder), true);
    setAll(docFlags(userInfo.secDoc), true);
    setAll(docFlags(userInfo.secTreat), true);
}

void SetLoginAccount(const std::string& userGrPerm, const std::string& userScrPerm,
                     TzSecUserInfo& userInfo)
{
    SetLoginAccount(userGrPerm, userScrPerm, userInfo, CurrentSession().ScreenRights);
}

bool ScreenListPermission(const TScreenRights& screenRights, const std::string& screenKey,
                          const std::string& action)
{
    for (const auto& r : screenRights) {
        if (r.ScreenKey != screenKey)
            continue;
        std::string a;
        for (char c : action)
            a += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (a == "OPEN")
            return r.CanOperate;
        if (a == "ADD")
            return r.CanAdd;
        if (a == "EDIT")
            return r.CanEdit;
        if (a == "DELETE")
            return r.CanDel;
        return false;
    }
    return true;
}

bool GetScreenPermission(const std::string& screenKey, const std::string& action)
{
    const SessionContext* m = CurrentSessionOrNull();
    // Nobody logged in: an empty list would otherwise allow every screen.
    if (!m || (m->LoginUserInfo.User_id == 0 && !m->IsEmployeeLogin))
        return false;
    return ScreenListPermission(m->ScreenRights, screenKey, action);
}
