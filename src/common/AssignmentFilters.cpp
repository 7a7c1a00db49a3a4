#include "common/AssignmentFilters.h"

#include "common/AppLog.h"
#include "common/SessionConnection.h"
#include "library/LibUtils.h"
#include "platform/db/Currency.h"
#include "session/SessionContext.h"

#include <charconv>
#include <set>
#include <vector>

using platform::db::Currency;
using platform::db::Variant;

namespace {

bool isBlank(const std::string& s)
{
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Digits with blanks around them at most: the only tokens that may go into the condition.
bool isIdToken(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return false;
    const auto e = s.find_last_not_of(' ');
    for (std::size_t i = b; i <= e; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

std::string idText(const Variant& v)
{
    return v.isNullOrEmpty() ? std::string("0") : v.toCurrency().toString();
}

void walk(Tx11AdoConnection& conn, TCurrencyId dept, std::string& ids, std::set<TCurrencyId>& seen)
{
    const auto rows =
        conn.query("Select Dept_id from department where Parent_id = ?", {Currency::fromInt(dept)});
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        const TCurrencyId child =
            rows.value(i, 0).isNullOrEmpty() ? 0 : rows.value(i, 0).toCurrency().roundToInt();
        if (!seen.insert(child).second)
            continue;
        ids += "," + Currency::fromInt(child).toString();
        walk(conn, child, ids, seen);
    }
}

} // namespace

void GetDeptSubtreeIds(std::string& Ids, TCurrencyId DeptId)
{
    Ids = Currency::fromInt(DeptId).toString();
    try {
        Tx11AdoConnection& conn = CurrentSession().Conn;
        if (!conn.isOpen())
            return;
        std::set<TCurrencyId> seen{DeptId};
        walk(conn, DeptId, Ids, seen);
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Departments below ") + Currency::fromInt(DeptId).toString() +
                      " could not all be read: " + e.what());
    }
}

void GetManagedUserIds(int UserId, std::string& Ids)
{
    SessionContext& m = CurrentSession();
    Ids = std::to_string(m.LoginUserInfo.User_id);
    try {
        if (!m.Conn.isOpen())
            return;
        const Variant emp =
            m.Conn.scalar("SELECT Emp_Id FROM secUsers WHERE User_id = ?", {UserId});
        if (emp.isNullOrEmpty() || emp.toCurrency() == Currency())
            return;
        const auto e =
            m.Conn.query("SELECT IsManager, Manage_Dept_ID FROM Employees WHERE Emp_id = ?", {emp});
        if (e.rowCount() == 0 || e.value(0, 0).isNullOrEmpty() || !e.value(0, 0).toBool())
            return;
        const Variant dept = e.value(0, 1);
        if (dept.isNullOrEmpty() || dept.toCurrency() == Currency())
            return;
        std::string subtree;
        GetDeptSubtreeIds(subtree, dept.toCurrency().roundToInt());
        // subtree is built from numbers only.
        const auto users = m.Conn.query(
            "select secUsers.User_id from secUsers where secUsers.Emp_Id in (  select   "
            "Employees.Emp_id From    Employees  where Employees.Dept_ID in (" +
            subtree + "))");
        if (users.rowCount() == 0)
            return;
        std::string list;
        for (std::size_t i = 0; i < users.rowCount(); ++i)
            list += (i ? "," : "") + idText(users.value(i, 0));
        Ids = list;
    } catch (const std::exception& ex) {
        AppendLogLine(std::string("Managed users of user ") + std::to_string(UserId) +
                      " could not be read: " + ex.what());
    }
}

void GetAssigned_to_UserNames(const std::string& Ids, std::string& Names)
{
    Names.clear();
    std::vector<int> ids;
    std::string rest = Ids;
    while (!isBlank(rest)) {
        const std::string token = CutToken(rest, ",");
        int id = 0;
        const auto b = token.find_first_not_of(' ');
        if (b == std::string::npos)
            continue;
        const auto e = token.find_last_not_of(' ') + 1;
        const auto [end, ec] = std::from_chars(token.data() + b, token.data() + e, id);
        if (ec == std::errc() && end == token.data() + e)
            ids.push_back(id);
    }
    try {
        SessionContext& m = CurrentSession();
        if (!m.Conn.isOpen())
            return;
        std::string in;
        for (int id : ids)
            in += (in.empty() ? "" : ",") + std::to_string(id);
        if (in.empty())
            in = "0";
        const auto rows =
            m.Conn.query("Select User_id,User_name from secUsers where User_Id in (" + in + ")");
        for (int id : ids)
            for (std::size_t i = 0; i < rows.rowCount(); ++i)
                if (!rows.value(i, 0).isNullOrEmpty() && rows.value(i, 0).toInt() == id) {
                    std::string name =
                        rows.value(i, 1).isNullOrEmpty() ? "" : rows.value(i, 1).toString();
                    const auto nb = name.find_first_not_of(" \t");
                    name = nb == std::string::npos
                               ? std::string()
                               : name.substr(nb, name.find_last_not_of(" \t") - nb + 1);
                    Names += (Names.empty() ? "" : ",") + name;
                    break;
                }
    } catch (const std::exception& e) {
        AppendLogLine(std::string("User names of \"") + Ids + "\" could not be read: " + e.what());
    }
}

std::string AssignedToIdCondition(const std::string& id)
{
    // Only a run of digits reaches the SQL text.
    if (!isIdToken(id))
        return "(1=0)";
    return "(Doc_Assignent.Assignment_Id IN (SELECT Doc_Assignent_Users.Assignment_Id FROM "
           "Doc_Assignent_Users WHERE Doc_Assignent_Users.User_id = " +
           Trim(id) + "))";
}

std::string AssignedToFilter(const std::string& TableName, int userId, int groupId,
                             const std::string& ExtraUserIds)
{
    // Id 0 names nobody: a user without a group never matches an assignment to "0".
    std::string ids;
    const auto add = [&ids](const std::string& id) {
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos &&
            id.find_first_not_of('0') != std::string::npos)
            ids += (ids.empty() ? "" : ", ") + id;
    };
    add(std::to_string(userId));
    add(std::to_string(groupId));
    std::string rest = ExtraUserIds;
    while (!isBlank(rest)) {
        const std::string token = CutToken(rest, ",");
        if (isIdToken(token))
            add(Trim(token));
    }
    if (ids.empty())
        return "(1=0)";
    // Driven from the member table's user index: the assignments naming an id, then the
    // correspondence whose current assignment each one is. The unary "+" keeps the planner
    // from starting at the half of all assignments that have Doc_ID 0.
    return "  (  " + TableName + ".Treatment_id in " +
           "  ( select  Doc_Assignent.Treatment_id from Doc_Assignent_Users inner join "
           "Doc_Assignent on (Doc_Assignent.Assignment_Id = Doc_Assignent_Users.Assignment_Id) "
           "inner join Doc_TreatmentStore on (Doc_TreatmentStore.Current_Assignment_Id = "
           "Doc_Assignent.Assignment_Id) where (Doc_Assignent_Users.User_id IN (" +
           ids + ")) and (+Doc_Assignent.Treatment_id > 0 )and (+Doc_Assignent.Doc_ID=0)))";
}

void MakeAssignedToFilter(const std::string& TableName, const std::string& ExtraUserIds,
                          std::string& Filter)
{
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    Filter = AssignedToFilter(TableName, u.User_id, u.Parent_ID, ExtraUserIds);
}

platform::db::Criteria AssignedToIds(std::string_view column, const std::vector<std::int64_t>& ids)
{
    std::vector<std::int64_t> named;
    for (std::int64_t id : ids)
        if (id > 0) // 0 names nobody
            named.push_back(id);
    if (named.empty())
        return platform::db::Criteria().condition("1=0");
    // The assignment named by the column's table (its Assignment_Id) has one of the ids among
    // its member rows, which are written with Assigned_to_IDS.
    const std::string_view c = column;
    const auto dot = c.rfind('.');
    const std::string key =
        (dot == std::string_view::npos ? std::string() : std::string(c.substr(0, dot + 1))) +
        "Assignment_Id";
    std::string in;
    platform::db::Params params;
    for (std::int64_t id : named) {
        in += in.empty() ? "?" : ", ?";
        params.emplace_back(id);
    }
    return platform::db::Criteria().condition(
        key + " IN (SELECT Doc_Assignent_Users.Assignment_Id FROM Doc_Assignent_Users WHERE "
              "Doc_Assignent_Users.User_id IN (" + in + "))",
        params);
}
