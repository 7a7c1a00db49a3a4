#include "common/DecorateForm.h"

#include "common/AppDBType.h"
#include "platform/ini/SourceTree.h"

#include "common/AppLog.h"
#include "common/ScreenRegistry.h"
#include "common/detail/SessionAccess.h"
#include "library/Tx60MsgHolder.h"
#include "platform/db/Dataset.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Form.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/SpeedButton.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

namespace web = platform::web;
namespace db = platform::db;
namespace detail = common::detail;

namespace {

std::string lower(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

bool containsAny(const std::string& lowerName, std::initializer_list<std::string_view> words)
{
    for (std::string_view w : words)
        if (lowerName.find(lower(w)) != std::string::npos)
            return true;
    return false;
}

std::mutex folderMutex;
std::filesystem::path& pictureFolder()
{
    static std::filesystem::path folder = platform::sourceTreePath() / "web" / "imgs";
    return folder;
}

bool pictureExists(const std::string& picture)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(ButtonPictureFolder() / (picture + ".svg"), ec);
}

void decorateSpeedButton(web::SpeedButton& button, bool rtl)
{
    std::string shown;
    for (const std::string& picture : ButtonPictures(button.name(), rtl)) {
        if (!pictureExists(picture))
            break; // a picture that cannot be loaded ends this button's rules
        shown = picture;
    }
    if (!shown.empty())
        button.setGlyph(ButtonPictureUrl(shown));
}

web::TextAlign labelAlignment(const web::Label& label)
{
    boost::json::object props;
    label.describe(props);
    const auto* a = props.if_contains("alignment");
    if (!a || !a->is_string())
        return web::TextAlign::Left;
    return a->as_string() == "right" ? web::TextAlign::Right : web::TextAlign::Center;
}

bool containsText(const web::Text& t, std::string_view what)
{
    return t.ar.find(what) != std::string::npos || t.en.find(what) != std::string::npos;
}

void decorateComponent(web::Control& c, bool rtl)
{
    if (auto* sb = dynamic_cast<web::SpeedButton*>(&c)) {
        decorateSpeedButton(*sb, rtl);
        return;
    }
    if (c.kind() == "panel") {
        if (containsText(c.captionText(), "Type the caption"))
            c.setCaption(web::Text{});
        // The title panels; the name test is exact on purpose.
        if (c.name() == "FormCap" || c.name() == "PFCaption") {
            c.setColor("#dce1dc");
            c.setFontColor("#000080");
            c.setFontBold(true);
        }
        return;
    }
    if (auto* label = dynamic_cast<web::Label*>(&c)) {
        // Designed right-justified: the start side in a right-to-left screen.
        if (labelAlignment(*label) == web::TextAlign::Right)
            label->setAlignment(rtl ? web::TextAlign::Left : web::TextAlign::Right);
        return;
    }
    if (auto* grid = dynamic_cast<web::Grid*>(&c)) {
        std::vector<web::GridColumn> cols = grid->columns();
        for (auto& col : cols) {
            col.color = "#ffffff";
            col.fontColor.clear(); // the window text colour
        }
        grid->setColumns(std::move(cols));
    }
}

void decorateOwned(web::Control& owner, bool rtl, std::initializer_list<Tx60MsgHolder*> msgHolders)
{
    for (web::Control* c : owner.components()) {
        try {
            decorateComponent(*c, rtl);
        } catch (const std::exception&) {
            // Decoration never stops a screen.
        }
    }
    for (Tx60MsgHolder* m : msgHolders)
        if (m) {
            m->ISintraweb = true;
            m->IsArabic = rtl;
        }
}

bool validComponentName(const std::string& name)
{
    if (name.empty())
        return false;
    auto letter = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    if (!letter(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(), [&](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return letter(c) || std::isdigit(c);
    });
}

bool iequals(std::string_view a, std::string_view b)
{
    return lower(a) == lower(b);
}

} // namespace

// --- Decoration ---------------------------------------------------------------------------------

bool DecorateForm(web::Form* form, TFormBorderStyle borderStyle, TFormStyle /*formStyle*/,
                  TPosition position, std::initializer_list<Tx60MsgHolder*> msgHolders)
{
    if (!form || !detail::hasSessionModule(form->session()))
        return false;
    const bool rtl = detail::sessionRTL(form->session());
    form->setRightToLeft(rtl);
    // The page has no sizing frames or stay-on-top windows: placement and the close box are
    // what carries over.
    form->setPosition(position == poDesigned ? web::FormPosition::None : web::FormPosition::Center);
    form->setClosable(borderStyle != bsNone);
    decorateOwned(*form, rtl, msgHolders);
    return false;
}

void DecorateFrame(web::Frame* frame, std::initializer_list<Tx60MsgHolder*> msgHolders)
{
    if (!frame || !detail::hasSessionModule(frame->session()))
        return;
    const bool rtl = detail::sessionRTL(frame->session());
    frame->setRightToLeft(rtl);
    decorateOwned(*frame, rtl, msgHolders);
}

// --- Button pictures ----------------------------------------------------------------------------

std::vector<std::string> ButtonPictures(std::string_view buttonName, bool rtl)
{
    const std::string n = lower(buttonName);
    std::vector<std::string> out;
    auto rule = [&](std::initializer_list<std::string_view> words, const char* picture) {
        if (containsAny(n, words))
            out.emplace_back(picture);
    };

    // One chained choice first.
    if (containsAny(n, {"btn_Up"}))
        out.emplace_back("Up");
    else if (containsAny(n, {"btn_Post", "btnAdditionType"}))
        ;
    else if (containsAny(n, {"btn_Down"}))
        out.emplace_back("Down");
    else if (containsAny(n, {"edit"}))
        out.emplace_back("Edit");
    else if (containsAny(n, {"add"}))
        out.emplace_back("add");

    rule({"btnok", "btn_ok"}, "OK2");
    rule({"delete", "btn_del", "btndel"}, "Delete2");
    rule({"cancel"}, "cancel");
    rule({"save"}, "save");
    rule({"close"}, "Exit");
    rule({"Exit"}, "Exit");
    rule({"btnedit"}, "Edit");
    rule({"btnfind", "btn_find"}, "Search");
    rule({"btnPrint", "btn_Print"}, "Print");
    rule({"btnRefresh", "btn_Refresh"}, "Refresh");
    rule({"btnEMPTY", "btn_EMPTY", "btn_CLEAR", "btnCLEAR"}, "Stop");
    rule({"btn_Select", "btnSelect"}, "Select");
    rule({"btn_Outlay", "btnOutlay"}, "Outlay");
    rule({"btnCollect", "btn_Collect"}, "collect");
    rule({"btn_VisitCard", "btnVisitCard"}, "visit");

    // Record moves point the other way in a right-to-left screen.
    rule({"btnFirst", "btn_First"}, rtl ? "Last" : "First");
    if (containsAny(n, {"btnPrior", "btn_Prior", "btnPrev", "btn_Prev"}) &&
        !containsAny(n, {"Preview"}))
        out.emplace_back(rtl ? "Next" : "Prev");
    rule({"btnNext", "btn_Next"}, rtl ? "Prev" : "Next");
    rule({"btnlast", "btn_Last"}, rtl ? "First" : "Last");

    // "select" and "Select" were one file on a case-blind disk.
    rule({"btnJump", "btn_Jump"}, "Select");
    return out;
}

std::string ButtonPictureUrl(std::string_view picture)
{
    return "/web/imgs/" + std::string(picture) + ".svg";
}

void SetButtonPictureFolder(std::filesystem::path folder)
{
    std::lock_guard lock(folderMutex);
    pictureFolder() = std::move(folder);
}

std::filesystem::path ButtonPictureFolder()
{
    std::lock_guard lock(folderMutex);
    return pictureFolder();
}

// --- Helpers ------------------------------------------------------------------------------------

void FreeFrameComponents(web::Frame* frame)
{
    if (!frame)
        return;
    web::Control* failed = nullptr;
    while (true) {
        std::vector<web::Control*> owned = frame->components();
        // Skip one that could not be released, so the loop always ends.
        auto it =
            std::find_if(owned.begin(), owned.end(), [&](web::Control* c) { return c != failed; });
        if (it == owned.end())
            return;
        try {
            delete *it;
        } catch (...) {
            failed = *it;
        }
    }
}

std::string ToComponentName(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c == ' ' || c == '-' || c == '.' || c == ',')
            c = '_';
    return r;
}

std::string MakeComponentName(std::string_view s)
{
    std::string r(s);
    for (char c : {' ', '|', '.', ' '}) {
        std::replace(r.begin(), r.end(), c, '_');
        r.insert(r.begin(), '_');
    }
    return r;
}

web::Control* FindFormComponent(web::Form* form, std::string_view name)
{
    if (!form)
        return nullptr;
    for (web::Control* c : form->components())
        if (SameTrimmedName(c->name(), std::string(name)))
            return c;
    return nullptr;
}

web::Control* FindFrameComponent(web::Frame* frame, std::string_view name)
{
    if (!frame)
        return nullptr;
    for (web::Control* c : frame->components())
        if (SameTrimmedName(c->name(), std::string(name)))
            return c;
    return nullptr;
}

void LocalizeFileUpload(web::FileUpload* upload)
{
    if (upload)
        upload->setTitle(web::Text("تحميل", "Upload"));
}

bool CreateDataSetField(db::Dataset& dataset, std::string_view prefix, std::string_view fieldName,
                        std::string_view className, std::string_view serverClassName, int size)
{
    try {
        for (int i = 0; i < dataset.fieldCount(); ++i)
            if (SameTrimmedName(dataset.field(i).name(), std::string(fieldName)))
                return true;
        // The engine of the last login, as the connection service keeps it for the process.
        const bool server = !AppIsAccess.load();
        std::string cls(className);
        if (!serverClassName.empty() && server)
            cls = serverClassName;
        else if (serverClassName.empty() && iequals(className, "TWideStringField"))
            cls = server ? "TStringField" : "TWideStringField";

        const std::string p(prefix), f(fieldName);
        db::FieldDef def;
        def.name = f;
        std::string component;
        if (iequals(cls, "TIntegerField")) {
            component = MakeComponentName(p + f);
            def.type = db::FieldType::Integer;
        } else if (iequals(cls, "TWideStringField") || iequals(cls, "TStringField")) {
            component = p + ToComponentName(f);
            def.type = db::FieldType::String;
            def.size = size;
        } else if (iequals(cls, "TMemoField") || iequals(cls, "TWideMemoField")) {
            component = p + ToComponentName(f);
            def.type = db::FieldType::Memo;
        } else if (iequals(cls, "TWordField")) {
            component = p + ToComponentName(f);
            def.type = db::FieldType::Integer;
        } else if (iequals(cls, "TBooleanField")) {
            component = p + ToComponentName(f);
            def.type = db::FieldType::Boolean;
        } else if (iequals(cls, "TBCDField")) {
            component = p + ToComponentName(f);
            def.type = db::FieldType::Currency;
        } else if (iequals(cls, "TSmallintField")) {
            component = p + f;
            def.type = db::FieldType::SmallInt;
        } else {
            return true;
        }
        if (!validComponentName(component))
            throw std::invalid_argument("\"" + component + "\" is not a valid component name");
        dataset.addFieldDef(std::move(def));
        return true;
    } catch (const std::exception& e) {
        AppendLogLine(std::string(e.what()) + " " + std::string(fieldName));
        return false;
    }
}
