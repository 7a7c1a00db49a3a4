#include "domain/customdata/CustomFieldServices.h"

#include "common/ClassDataText.h"

#include "common/TextUtils.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "platform/db/Keys.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "session/SessionContext.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <set>

using platform::db::Currency;
using platform::db::Params;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;
using namespace docstore;

// The owner of a set of values; doc > 0 is a document, matched on its Doc_id alone.
struct TCustomFieldStore::Owner {
    int doc = 0;
    int folder = 0;
    TCurrencyId treatment = 0;
    TCurrencyId dept = 0;
    TCurrencyId emp = 0;
    int rightsFolder = 0; // the folder whose rights apply
    int classId = 0;      // the class whose automatic numbers the owner shares
};

namespace {

constexpr int AutoNumberType = 6;
constexpr std::size_t MaxValueLength = 100;
constexpr std::size_t MaxKeywordLength = 24;
constexpr std::size_t MaxRemarksLength = 250;

Variant cur(TCurrencyId v)
{
    return Variant(Currency::fromInt(v));
}

int intOf(const Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt64());
}

std::string textOf(const Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

std::string ownerWhere(int doc, int folder, TCurrencyId treatment, TCurrencyId dept,
                       TCurrencyId emp, Params& params)
{
    if (doc > 0) {
        params.insert(params.end(), {doc, cur(0), cur(0)});
        return "Doc_id=? And Dept_ID=? And Emp_ID=?";
    }
    params.insert(params.end(), {doc, folder, cur(treatment), cur(dept), cur(emp)});
    return "Doc_id=? And Folder_ID=? And Treatment_id=? And Dept_ID=? And Emp_ID=?";
}

// A document's keywords are the rows of its Doc_id; a correspondence record's its rows
// with Doc_id 0.
std::string keywordWhere(int doc, TCurrencyId treatment, Params& params)
{
    if (doc > 0) {
        params.push_back(doc);
        return "Doc_id=?";
    }
    params.push_back(cur(treatment));
    return "Doc_id=0 And Treatment_id=?";
}

std::vector<std::string> splitBlanks(const std::string& s)
{
    std::vector<std::string> out;
    std::string piece;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!piece.empty())
                out.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        out.push_back(std::move(piece));
    return out;
}

std::string className(Tx11AdoConnection& c, int classId)
{
    if (classId <= 0)
        return {};
    return textOf(c.scalar("Select Class_name From Classes Where Class_id=?", {classId}));
}

// The greatest numeric value of the field among the documents of the class, plus one.
// Values that are not numbers are left out.
std::string nextAutoNumber(Tx11AdoConnection& c, int fieldId, int classId)
{
    const auto& d = c.dialect();
    const std::string sql =
        d.limit("Select Field_data From QuarrimelInfo Where Field_id=? And Doc_id In "
                "(Select Doc_id From Doc_Store Where Class_id=?) And " +
                    d.digitsOnly("Field_data") +
                    " Order By length(ltrim(Field_data, '0')) Desc, ltrim(Field_data, '0') Desc",
                1);
    const auto r = c.query(sql, {fieldId, classId});
    const std::string top = r.rowCount() ? textOf(r.value(0, 0)) : std::string();
    return platform::db::nextTextKey(top.empty() ? "0" : top);
}

std::string notFoundFolder(TStoreContext& ctx, int folderId)
{
    const std::string id = std::to_string(folderId);
    return ctx.text("المجلد (" + id + ") غير موجود", "The folder (" + id + ") was not found.");
}

std::string notFoundTreatment(TStoreContext& ctx, TCurrencyId treatmentId)
{
    const std::string id = std::to_string(treatmentId);
    return ctx.text("المعاملة (" + id + ") غير موجودة",
                    "The correspondence record (" + id + ") was not found.");
}

// Whether the correspondence record exists; when not, the context's last error says so.
bool treatmentFound(TStoreContext& ctx, TCurrencyId treatmentId)
{
    if (ctx.Conn.scalar("Select Count(*) From Doc_TreatmentStore Where Treatment_id=?",
                        {cur(treatmentId)})
            .toInt64() > 0)
        return true;
    ctx.LastErrorText = notFoundTreatment(ctx, treatmentId);
    return false;
}

// Calls each(folderId, docId) for every document of the correspondence record.
template <class Each> void forEachDocOf(Tx11AdoConnection& c, TCurrencyId treatmentId, Each each)
{
    const auto docs =
        c.query("Select Doc_id, Folder_id From Doc_Store Where Treatment_id=?", {cur(treatmentId)});
    for (std::size_t i = 0; i < docs.rowCount(); ++i)
        each(intOf(docs.value(i, 1)), intOf(docs.value(i, 0)));
}

// Empties the outputs of a read.
template <class... Out> void clearOutputs(Out&... out)
{
    ((out = Out{}), ...);
}

// The properties row of the document or record (Folder_id, Remarks, Class_id, Parent_Class_ID,
// with the class names) from table, whose key column is key; false when there is no row.
bool readPropertiesRow(Tx11AdoConnection& c, const std::string& table, const std::string& key,
                       const Variant& id, int& folderId, std::string& remarks, int& classId,
                       std::string& classNameOut, int& parentClassId,
                       std::string& parentClassName)
{
    const auto r = c.query("Select " + table + ".Folder_id, " + table + ".Remarks, " + table +
                               ".Class_id, " + table + ".Parent_Class_ID, Classes.Class_name "
                               "From " + table + " Left Join Classes On " + table +
                               ".Class_id=Classes.Class_id Where " + table + "." + key + "=?",
                           {id});
    if (r.rowCount() == 0)
        return false;
    folderId = intOf(r.value(0, 0));
    remarks = textOf(r.value(0, 1));
    classId = intOf(r.value(0, 2));
    parentClassId = intOf(r.value(0, 3));
    parentClassName = className(c, parentClassId);
    classNameOut = textOf(r.value(0, 4));
    return true;
}

void checkRemarks(TStoreContext& ctx, const std::string& remarks)
{
    if (utf8Length(remarks) > MaxRemarksLength)
        throw StoreError(
            ctx.text("الملاحظات أطول من 250 حرفا", "The remarks are longer than 250 characters."));
}

} // namespace

// --- Shared steps ------------------------------------------------------------------------------

template <class Body> bool TCustomFieldStore::write(Body&& body)
{
    pending_.clear();
    try {
        std::optional<Transaction> tx;
        if (!ctx_.Conn.inTransaction())
            tx.emplace(ctx_.Conn, TransactionMode::Immediate);
        if (!body()) {
            pending_.clear();
            return false; // a refusal: nothing was written
        }
        if (tx)
            tx->commit();
    } catch (...) {
        pending_.clear();
        return ctx_.failed(false);
    }
    auto logs = std::move(pending_);
    pending_.clear();
    if (ctx_.SecLog)
        for (const auto& [user, remark] : logs)
            ctx_.SecLog(user, 0, 0, 64, remark);
    return true;
}

std::vector<TCustomFieldStore::Pair>
TCustomFieldStore::parseClassData(const std::string& text) const
{
    std::vector<Pair> pairs;
    std::set<int> seen;
    for (const ClassDataPiece& piece : SplitClassData(text)) {
        const std::string idText = Trim(piece.fieldId);
        int id = 0;
        auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (!piece.hasSeparator || idText.empty() || ec != std::errc() ||
            end != idText.data() + idText.size())
            throw StoreError(ctx_.text("رقم حقل غير صحيح في بيانات الحقول: ",
                                       "Invalid field id in the custom-field values: ") +
                             piece.fieldId);
        std::string value = piece.value;
        if (utf8Length(value) > MaxValueLength)
            throw StoreError(ctx_.text("قيمة الحقل أطول من 100 حرف، رقم الحقل: ",
                                       "A custom-field value is longer than 100 characters, "
                                       "field id: ") +
                             std::to_string(id));
        // A field shown on two pages of a screen arrives twice: the first value stands.
        if (seen.insert(id).second)
            pairs.push_back({id, std::move(value)});
    }
    return pairs;
}

bool TCustomFieldStore::resolveOwner(int folderId, int docId, TCurrencyId treatmentId, Owner& o)
{
    auto& c = ctx_.Conn;
    if (docId > 0) {
        const auto r = c.query("Select Folder_id, Treatment_id, Class_id, Parent_Class_ID "
                               "From Doc_Store Where Doc_id=?",
                               {docId});
        if (r.rowCount() == 0) {
            ctx_.LastErrorText = notFoundText(docId);
            return false;
        }
        o.doc = docId;
        o.folder = o.rightsFolder = intOf(r.value(0, 0));
        o.treatment = r.value(0, 1).toInt64();
        o.classId = intOf(r.value(0, 2)) > 0 ? intOf(r.value(0, 2)) : intOf(r.value(0, 3));
        return true;
    }
    o.folder = o.rightsFolder = folderId;
    o.treatment = treatmentId;
    if (folderId > 0) {
        if (c.scalar("Select Count(*) From Folders Where Folder_id=?", {folderId}).toInt64() == 0) {
            ctx_.LastErrorText = notFoundFolder(ctx_, folderId);
            return false;
        }
    } else if (treatmentId > 0) {
        const auto r = c.query("Select Folder_id, Class_id From Doc_TreatmentStore "
                               "Where Treatment_id=?",
                               {cur(treatmentId)});
        if (r.rowCount() == 0) {
            ctx_.LastErrorText = notFoundTreatment(ctx_, treatmentId);
            return false;
        }
        o.rightsFolder = intOf(r.value(0, 0));
        o.classId = intOf(r.value(0, 1));
    }
    return true;
}

void TCustomFieldStore::resolveAutoNumbers(std::vector<Pair>& pairs, int classId, int exceptDocId,
                                           TCurrencyId exceptTreatmentId)
{
    if (classId <= 0)
        return;
    auto& c = ctx_.Conn;
    bool locked = false;
    for (auto& p : pairs) {
        const Variant type =
            c.scalar("Select Data_type From CustomFields Where Field_id=?", {p.fieldId});
        if (intOf(type) != AutoNumberType)
            continue;
        if (!locked) {
            // Sessions saving automatic numbers queue here until the earlier one commits.
            c.dialect().lockKey(c, "QuarrimelInfo", "Field_data");
            locked = true;
        }
        Params params{p.fieldId, p.value, classId, exceptDocId};
        std::string sql = "Select Count(*) From QuarrimelInfo Inner Join Doc_Store "
                          "On Doc_Store.Doc_id=QuarrimelInfo.Doc_id "
                          "Where QuarrimelInfo.Field_id=? And QuarrimelInfo.Field_data=? "
                          "And Doc_Store.Class_id=? And QuarrimelInfo.Doc_id<>?";
        // The documents of one correspondence record share its values.
        if (exceptTreatmentId > 0) {
            sql += " And Doc_Store.Treatment_id<>?";
            params.push_back(cur(exceptTreatmentId));
        }
        if (c.scalar(sql, params).toInt64() > 0)
            p.value = nextAutoNumber(c, p.fieldId, classId);
    }
}

void TCustomFieldStore::replaceClassData(const Owner& o, std::vector<Pair> pairs, int autoClassId,
                                         bool renumber)
{
    auto& c = ctx_.Conn;
    const bool sharesNumbers = o.doc > 0 || (o.folder == 0 && o.treatment > 0);
    if (renumber && sharesNumbers)
        resolveAutoNumbers(pairs, autoClassId, o.doc, o.treatment);
    Params params;
    const std::string where = ownerWhere(o.doc, o.folder, o.treatment, o.dept, o.emp, params);
    c.execute("Delete From QuarrimelInfo Where " + where, params);
    for (const auto& p : pairs)
        c.execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Dept_ID, Emp_ID, "
                  "Field_id, Field_data) Values (?,?,?,?,?,?,?)",
                  {o.doc, o.folder, cur(o.treatment), cur(o.dept), cur(o.emp), p.fieldId, p.value});
}

std::string TCustomFieldStore::readClassData(const Owner& o)
{
    Params params;
    const std::string where = ownerWhere(o.doc, o.folder, o.treatment, o.dept, o.emp, params);
    const auto r =
        ctx_.Conn.query("Select Field_id, Field_data From QuarrimelInfo Where " + where, params);
    std::string text;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        AppendClassData(text, textOf(r.value(i, 0)), textOf(r.value(i, 1)));
    }
    return text;
}

void TCustomFieldStore::replaceKeywords(int docId, TCurrencyId treatmentId, const std::string& text)
{
    auto& c = ctx_.Conn;
    Params ownerParams;
    const std::string where = keywordWhere(docId, treatmentId, ownerParams);
    auto stored = [&] {
        std::set<std::string> s;
        const auto r = c.query("Select Keyword From Keywords Where " + where, ownerParams);
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            s.insert(textOf(r.value(i, 0)));
        return s;
    };
    std::vector<std::string> added;
    std::set<std::string> have = stored();
    if (!have.empty()) {
        // A stored keyword stays while the new text holds it anywhere, even inside a word.
        for (const auto& k : have)
            if (text.find(k) == std::string::npos) {
                Params p{k};
                p.insert(p.end(), ownerParams.begin(), ownerParams.end());
                c.execute("Delete From Keywords Where Keyword=? And " + where, p);
            }
        have = stored();
        for (const auto& piece : splitBlanks(text)) {
            std::string k;
            NormalizeArabicText(piece, k);
            if (!k.empty() && have.insert(k).second)
                added.push_back(k);
        }
    } else {
        for (const auto& piece : splitBlanks(text))
            if (have.insert(piece).second)
                added.push_back(piece);
    }
    for (const auto& k : added) {
        if (utf8Length(k) > MaxKeywordLength)
            throw StoreError(ctx_.text("الكلمة المفتاحية أطول من 24 حرفا: ",
                                       "A keyword is longer than 24 characters: ") +
                             k);
        c.execute("Insert Into Keywords (Keyword, Doc_id, Folder_ID, Treatment_id) "
                  "Values (?,?,0,?)",
                  {k, docId > 0 ? docId : 0, cur(treatmentId)});
    }
}

std::string TCustomFieldStore::readKeywords(int docId, TCurrencyId treatmentId)
{
    Params params;
    const std::string where = keywordWhere(docId, treatmentId, params);
    const auto r = ctx_.Conn.query("Select Keyword From Keywords Where " + where, params);
    std::string text;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        if (i > 0)
            text += " ";
        text += textOf(r.value(i, 0));
    }
    return text;
}

bool TCustomFieldStore::saveClassData(int folderId, int docId, TCurrencyId treatmentId,
                                      const std::string& classData, int userId,
                                      bool autoNumbersResolved)
{
    Owner o;
    if (!resolveOwner(folderId, docId, treatmentId, o))
        return false;
    if (!allowDoc(ctx_, userId, o.rightsFolder, o.doc, o.treatment, &TzSecDocPreviliges::CanEdit))
        return false;
    replaceClassData(o, parseClassData(classData), o.classId, !autoNumbersResolved);
    if (o.treatment > 0)
        log(userId, "Update Treatment Class data of Treatment Id :" + std::to_string(o.treatment));
    else if (o.doc < 1)
        log(userId, "Update Doc Class data of Folder ID :" + std::to_string(o.folder));
    else
        log(userId, "Update Doc Class data of Doc ID :" + std::to_string(o.doc));
    return true;
}

bool TCustomFieldStore::saveDocKeywords(int folderId, int docId, TCurrencyId treatmentId,
                                        const std::string& keywords, int userId)
{
    Owner o;
    if (docId <= 0) {
        ctx_.LastErrorText = notFoundText(docId);
        return false;
    }
    if (!resolveOwner(folderId, docId, treatmentId, o))
        return false;
    if (!allowDoc(ctx_, userId, o.rightsFolder, o.doc, o.treatment, &TzSecDocPreviliges::CanEdit))
        return false;
    replaceKeywords(o.doc, o.treatment, keywords);
    log(userId, "Update Doc Key words  Of Doc Id:" + std::to_string(docId));
    return true;
}

bool TCustomFieldStore::saveTreatmentKeywords(const std::string& keywords, int userId,
                                              TCurrencyId treatmentId)
{
    if (!treatmentFound(ctx_, treatmentId))
        return false;
    replaceKeywords(0, treatmentId, keywords);
    log(userId, "Update Treatment Key words  Of Treatment Id :" + std::to_string(treatmentId));
    // A document the user may not edit keeps its keywords.
    forEachDocOf(ctx_.Conn, treatmentId, [&](int folderId, int docId) {
        saveDocKeywords(folderId, docId, treatmentId, keywords, userId);
    });
    return true;
}

// --- Class data --------------------------------------------------------------------------------

bool TCustomFieldStore::SaveClassData(int folderId, int docId, TCurrencyId treatmentId,
                                      const std::string& classData, int userId)
{
    return write(
        [&] { return saveClassData(folderId, docId, treatmentId, classData, userId, false); });
}

bool TCustomFieldStore::SaveDeptEmpClassData(const std::string& classData, int userId,
                                             TCurrencyId deptId, TCurrencyId empId)
{
    return write([&] {
        replaceClassData(Owner{.dept = deptId, .emp = empId}, parseClassData(classData), 0,
                         false);
        if (deptId > 0)
            log(userId, "Update Department Class data :" + std::to_string(deptId));
        else if (empId > 0)
            log(userId, "Update Employee Class data  :" + std::to_string(empId));
        return true;
    });
}

bool TCustomFieldStore::GetClassData(std::string& classData, TCurrencyId docId,
                                     TCurrencyId folderId, TCurrencyId treatmentId,
                                     TCurrencyId deptId, TCurrencyId empId)
{
    classData.clear();
    try {
        classData = readClassData(Owner{.doc = static_cast<int>(docId),
                                        .folder = static_cast<int>(folderId),
                                        .treatment = treatmentId,
                                        .dept = deptId,
                                        .emp = empId});
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

// --- Keywords ----------------------------------------------------------------------------------

bool TCustomFieldStore::SaveTreatmentKeywords(const std::string& keywords, int userId,
                                              TCurrencyId treatmentId)
{
    return write([&] { return saveTreatmentKeywords(keywords, userId, treatmentId); });
}

bool TCustomFieldStore::SaveDocKeywords(int folderId, int docId, TCurrencyId treatmentId,
                                        const std::string& keywords, int userId)
{
    return write([&] { return saveDocKeywords(folderId, docId, treatmentId, keywords, userId); });
}

bool TCustomFieldStore::GetTreatmentKeywords(std::string& keywords, int, TCurrencyId treatmentId)
{
    keywords.clear();
    try {
        keywords = readKeywords(0, treatmentId);
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TCustomFieldStore::GetDocKeywords(int docId, std::string& keywords, int)
{
    keywords.clear();
    try {
        if (docId > 0)
            keywords = readKeywords(docId, 0);
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

// --- Properties --------------------------------------------------------------------------------

bool TCustomFieldStore::UpdateTreatmentProperties(const std::string& remarks,
                                                  const std::string& keywords,
                                                  TCurrencyId treatmentId,
                                                  const std::string& classData, int classId,
                                                  int userId)
{
    return write([&] {
        auto& c = ctx_.Conn;
        checkRemarks(ctx_, remarks);
        // Checked before anything is written: a bad text refuses the whole save.
        std::vector<Pair> pairs = parseClassData(classData);
        if (!treatmentFound(ctx_, treatmentId))
            return false;
        const Params p{remarks, classId, userId, cur(treatmentId)};
        c.execute("Update Doc_Store Set Remarks=?, Class_id=?, User_id=? Where Treatment_id=?", p);
        c.execute("Update Doc_TreatmentStore Set Remarks=?, Class_id=?, User_id=? "
                  "Where Treatment_id=?",
                  p);
        if (!saveTreatmentKeywords(keywords, userId, treatmentId))
            return false;
        // One number for the record and all its documents.
        resolveAutoNumbers(pairs, classId, 0, treatmentId);
        std::string resolved;
        for (const auto& pair : pairs)
            AppendClassData(resolved, std::to_string(pair.fieldId), pair.value);
        // The record's own values need the edit right on its folder: without it nothing is
        // saved. A document the user may not edit keeps its values.
        if (!saveClassData(0, 0, treatmentId, resolved, userId, true))
            return false;
        forEachDocOf(c, treatmentId, [&](int folderId, int docId) {
            saveClassData(folderId, docId, treatmentId, resolved, userId, true);
        });
        log(userId, "Update properities Of Treatment:" + std::to_string(treatmentId));
        return true;
    });
}

bool TCustomFieldStore::UpdateDocProperties(int docId, int folderId, TCurrencyId treatmentId,
                                            const std::string& remarks, const std::string& keywords,
                                            const std::string& classData, int classId, int userId)
{
    return write([&] {
        auto& c = ctx_.Conn;
        if (docId < 0) {
            ctx_.LastErrorText = notFoundText(docId);
            return false;
        }
        if (docId > 0) {
            Owner o;
            if (!resolveOwner(folderId, docId, treatmentId, o))
                return false;
            if (!allowDoc(ctx_, userId, o.rightsFolder, docId, o.treatment,
                          &TzSecDocPreviliges::CanEdit))
                return false;
            checkRemarks(ctx_, remarks);
            // The document stays in its folder: moving it is the move service's work.
            c.execute("Update Doc_Store Set Remarks=?, Class_id=?, User_id=? Where Doc_id=?",
                      {remarks, classId, userId, docId});
            saveDocKeywords(0, docId, treatmentId, keywords, userId);
            saveClassData(o.folder, docId, treatmentId, classData, userId, false);
            log(userId, "Update properities Of Doc Id:" + std::to_string(docId));
            return true;
        }

        if (folderId <= 0) {
            ctx_.LastErrorText = notFoundFolder(ctx_, folderId);
            return false;
        }
        Owner o;
        if (!resolveOwner(folderId, 0, treatmentId, o))
            return false;
        if (!allowDoc(ctx_, userId, folderId, 0, treatmentId, &TzSecDocPreviliges::CanEdit))
            return false;
        c.execute("Update Folders Set Class_id=?, User_id=? Where Folder_id=?",
                  {classId, userId, folderId});
        if (!saveClassData(folderId, 0, treatmentId, classData, userId, false))
            return false;
        c.execute("Update Doc_Store Set Class_id=?, Parent_Class_ID=? Where Folder_id=?",
                  {classId, classId, folderId});

        // The folder's values of the class's inheritable fields replace the documents' values.
        const auto inherited =
            c.query("Select QuarrimelInfo.Field_id, QuarrimelInfo.Field_data From ClassFields "
                    "Inner Join QuarrimelInfo On ClassFields.Field_id=QuarrimelInfo.Field_id "
                    "Where ClassFields.Class_id=? And ClassFields.Allow_Inhirit<>0 "
                    "And QuarrimelInfo.Doc_id=0 And QuarrimelInfo.Folder_ID=? "
                    "And QuarrimelInfo.Treatment_id=? And QuarrimelInfo.Dept_ID=? "
                    "And QuarrimelInfo.Emp_ID=?",
                    {classId, folderId, cur(treatmentId), cur(0), cur(0)});
        for (std::size_t i = 0; i < inherited.rowCount(); ++i) {
            const int fieldId = intOf(inherited.value(i, 0));
            const Variant value = inherited.value(i, 1);
            c.execute("Delete From QuarrimelInfo Where Field_id=? And Doc_id In "
                      "(Select Doc_id From Doc_Store Where Folder_id=?)",
                      {fieldId, folderId});
            // The field id is a number read from the database; the value is bound.
            c.execute("Insert Into QuarrimelInfo (Treatment_id, Folder_ID, Doc_id, Dept_ID, "
                      "Emp_ID, Field_id, Field_data) "
                      "Select Treatment_id, Folder_id, Doc_id, 0, 0, " +
                          std::to_string(fieldId) + ", ? From Doc_Store Where Folder_id=?",
                      {value, folderId});
        }
        log(userId, "Update properities Of Folder Id:" + std::to_string(folderId));
        return true;
    });
}

bool TCustomFieldStore::GetTreatmentProperties(int, int& folderIdOut, TCurrencyId treatmentId,
                                               std::string& remarks, int& classId,
                                               std::string& classNameOut, int& parentClassId,
                                               std::string& parentClassName, std::string& keywords,
                                               std::string& classData, std::string& folderClassData)
{
    clearOutputs(folderIdOut, classId, parentClassId, remarks, classNameOut, parentClassName,
                 keywords, classData, folderClassData);
    try {
        if (readPropertiesRow(ctx_.Conn, "Doc_TreatmentStore", "Treatment_id", cur(treatmentId),
                              folderIdOut, remarks, classId, classNameOut, parentClassId,
                              parentClassName)) {
            keywords = readKeywords(0, treatmentId);
            classData = readClassData(Owner{.treatment = treatmentId});
            folderClassData = readClassData(Owner{.folder = folderIdOut});
        }
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TCustomFieldStore::GetDocProperties(int folderId, int docId, int, int& folderIdOut,
                                         std::string& remarks, int& classId,
                                         std::string& classNameOut, int& parentClassId,
                                         std::string& parentClassName, std::string& keywords,
                                         std::string& classData, std::string& folderClassData)
{
    clearOutputs(folderIdOut, classId, parentClassId, remarks, classNameOut, parentClassName,
                 keywords, classData, folderClassData);
    try {
        auto& c = ctx_.Conn;
        if (docId == 0) {
            folderIdOut = folderId;
            parentClassId =
                intOf(c.scalar("Select Class_id From Folders Where Folder_id=?", {folderId}));
            parentClassName = className(c, parentClassId);
            classData = readClassData(Owner{.folder = folderId});
            return true;
        }
        if (!readPropertiesRow(c, "Doc_Store", "Doc_id", docId, folderIdOut, remarks, classId,
                               classNameOut, parentClassId, parentClassName)) {
            folderIdOut = folderId;
            return true;
        }
        keywords = readKeywords(docId, 0);
        classData = readClassData(Owner{.doc = docId});
        folderClassData = readClassData(Owner{.folder = folderIdOut});
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TCustomFieldStore::GetAssignmentClass(int folderId, int docId, int, int& folderIdOut,
                                           std::string& text, int& docAssignClassId,
                                           std::string& docAssignClassName,
                                           int& folderAssignClassId,
                                           std::string& folderAssignClassName,
                                           std::string& classData, std::string& folderClassData,
                                           int& folderAssignmentId, int& docAssignmentId)
{
    clearOutputs(folderIdOut, docAssignClassId, folderAssignClassId, folderAssignmentId,
                 docAssignmentId, text, docAssignClassName, folderAssignClassName, classData,
                 folderClassData);
    try {
        auto& c = ctx_.Conn;
        auto assignmentClass = [&](int assignmentId) {
            return intOf(c.scalar("Select Class_ID From Doc_Assignent Where Assignment_Id=?",
                                  {assignmentId}));
        };
        if (docId != 0) {
            const auto r = c.query(
                "Select Folder_id, Current_Assignment_Id From Doc_Store Where Doc_id=?", {docId});
            if (r.rowCount() > 0) {
                folderIdOut = intOf(r.value(0, 0));
                docAssignmentId = intOf(r.value(0, 1));
            }
            docAssignClassId = assignmentClass(docAssignmentId);
            docAssignClassName = className(c, docAssignClassId);
            classData = readClassData(Owner{.doc = docId});
            folderClassData = readClassData(Owner{.folder = folderIdOut});
            return true;
        }
        folderIdOut = folderId;
        folderAssignmentId = intOf(
            c.scalar("Select Current_Assignment_Id From Folders Where Folder_id=?", {folderId}));
        folderAssignClassId = assignmentClass(folderAssignmentId);
        folderAssignClassName = className(c, folderAssignClassId);
        classData = readClassData(Owner{.folder = folderId});
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

// --- Automatic numbers and value lists ---------------------------------------------------------

void TCustomFieldStore::GetNextClassFieldValue(int classId, int fieldId, bool& isFirst,
                                               std::string& value)
{
    isFirst = false;
    try {
        auto& c = ctx_.Conn;
        const bool first =
            c.scalar("Select Count(*) From QuarrimelInfo Where Field_id=? And Doc_id In "
                     "(Select Doc_id From Doc_Store Where Class_id=?)",
                     {fieldId, classId})
                .toInt64() == 0;
        std::string next = nextAutoNumber(c, fieldId, classId);
        isFirst = first;
        value = std::move(next);
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
    }
}

bool TCustomFieldStore::GetValueListItems(int listId, std::string& items)
{
    items.clear();
    try {
        auto& c = ctx_.Conn;
        const auto list = c.query("Select Table_Name, Tb_Key, Tb_FieldName From ValueLists "
                                  "Where List_id=?",
                                  {listId});
        const std::string table = list.rowCount() ? Trim(textOf(list.value(0, 0))) : "";
        platform::db::QueryResult r;
        if (!table.empty() && table != "0") {
            const std::string key = Trim(textOf(list.value(0, 1)));
            const std::string field = Trim(textOf(list.value(0, 2)));
            const auto& d = c.dialect();
            for (const std::string* name : {&table, &key, &field})
                if (!platform::db::Dialect::isSafeIdentifier(platform::db::unbracket(*name)))
                    throw StoreError(ctx_.text("اسم غير صالح في قائمة القيم: ",
                                               "Invalid name in the value list: ") +
                                     *name);
            r = c.query("Select " + d.quoteIdentifier(key) + ", " + d.quoteIdentifier(field) +
                        " From " + d.quoteIdentifier(table));
        } else {
            r = c.query("Select Row_id, Row_data From ValueListsD Where List_id=? Order By Row_id",
                        {listId});
        }
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            if (i > 0)
                items += "|";
            items += textOf(r.value(i, 0)) + "." + textOf(r.value(i, 1));
        }
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}
