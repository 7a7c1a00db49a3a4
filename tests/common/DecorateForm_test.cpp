// Decoration by control name: one table of controls and what each shows in each direction,
// the order in which picture rules load, a missing picture, and the naming helpers.
#include "CommonFixture.h"

#include "common/DecorateForm.h"
#include "library/Tx60MsgHolder.h"
#include "platform/db/Dataset.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/SpeedButton.h"
#include "common/AppDBType.h"

#include <fstream>

using namespace commontest;

namespace {

enum class Kind { Speed, Plain, Panel, Label, RightLabel };

struct Case {
    Kind kind;
    const char* name;
    const char* caption; // as designed
    bool rtl;
    const char* glyph; // picture shown ("" none)
    const char* shown; // caption after decoration
    const char* align; // labels: "left", "right", "center" ("" = not a label)
};

// clang-format off
const Case kCases[] = {
    // Chained rules: only one of Up / Down / edit / add, and none for the excluded names.
    {Kind::Speed, "btn_Add_DBDoc",    "", false, "add",     "", ""},
    {Kind::Speed, "btnAdditionType",  "", false, "",        "", ""},
    {Kind::Speed, "btn_Edit_Doc",     "", false, "Edit",    "", ""},
    {Kind::Speed, "btn_Up_Level",     "", false, "Up",      "", ""},
    {Kind::Speed, "btn_Down_Level",   "", false, "Down",    "", ""},
    {Kind::Speed, "btn_Post_Add",     "", false, "",        "", ""},
    // Independent rules: the last one that matches wins.
    {Kind::Speed, "btnCancelEdit",    "", false, "cancel",  "", ""},
    {Kind::Speed, "btnOk",            "", false, "OK2",     "", ""},
    {Kind::Speed, "btn_Del_dbDocs",   "", false, "Delete2", "", ""},
    {Kind::Speed, "btnSaveAll",       "", false, "save",    "", ""},
    {Kind::Speed, "btnClose",         "", false, "Exit",    "", ""},
    {Kind::Speed, "BTNEXIT",          "", false, "Exit",    "", ""},
    {Kind::Speed, "btnFind",          "", false, "Search",  "", ""},
    {Kind::Speed, "btn_Print",        "", false, "Print",   "", ""},
    {Kind::Speed, "btnRefresh",       "", false, "Refresh", "", ""},
    {Kind::Speed, "btn_CLEAR",        "", false, "Stop",    "", ""},
    {Kind::Speed, "btnSelect",        "", false, "Select",  "", ""},
    {Kind::Speed, "btn_Outlay",       "", false, "Outlay",  "", ""},
    {Kind::Speed, "btnCollect",       "", false, "collect", "", ""},
    {Kind::Speed, "btnVisitCard",     "", false, "visit",   "", ""},
    {Kind::Speed, "btn_Jump",         "", false, "Select",  "", ""},
    // Record moves, mirrored right to left; Preview is no "Prev".
    {Kind::Speed, "btnFirst_dbA",     "", false, "First",   "", ""},
    {Kind::Speed, "btnFirst_dbA",     "", true,  "Last",    "", ""},
    {Kind::Speed, "btn_Prior_X",      "", false, "Prev",    "", ""},
    {Kind::Speed, "btn_Prior_X",      "", true,  "Next",    "", ""},
    {Kind::Speed, "btnNext_dbA",      "", true,  "Prev",    "", ""},
    {Kind::Speed, "btnLast_dbA",      "", true,  "First",   "", ""},
    {Kind::Speed, "btnPreview",       "", false, "",        "", ""},
    {Kind::Speed, "btnPreview",       "", true,  "",        "", ""},
    // Only speed buttons get pictures.
    {Kind::Plain, "btnSave",          "Save", false, "",    "Save", ""},
    // Panels: the placeholder caption goes, the title panel's name test is exact.
    {Kind::Panel, "pnlTop",           "Type the caption here", false, "", "", ""},
    {Kind::Panel, "FormCap",          "Title", true, "",    "Title", ""},
    {Kind::Panel, "formcap",          "Title", false, "",   "Title", ""},
    // Labels designed right-justified take the start side right to left.
    {Kind::RightLabel, "lblName",     "Name", true,  "",    "Name", "left"},
    {Kind::RightLabel, "lblName",     "Name", false, "",    "Name", "right"},
    {Kind::Label, "lblNote",          "Note", true,  "",    "Note", "left"},
};
// clang-format on

class DecoratedForm : public Form {
public:
    DecoratedForm(Session& s, bool rtl) : Form(s, "DecoratedForm")
    {
        for (const Case& c : kCases) {
            if (c.rtl != rtl)
                continue;
            Text caption{c.caption};
            switch (c.kind) {
            case Kind::Speed:
                new SpeedButton(this, c.name, caption);
                break;
            case Kind::Plain:
                new Button(this, c.name, caption);
                break;
            case Kind::Panel:
                new Panel(this, c.name);
                find(c.name)->setCaption(caption);
                break;
            case Kind::Label:
                new Label(this, c.name, caption);
                break;
            case Kind::RightLabel:
                (new Label(this, c.name, caption))->setAlignment(TextAlign::Right);
                break;
            }
        }
        auto* grid = new Grid(this, "GValueList");
        grid->addColumn("Name", Text("الاسم", "Name")).fontColor = "#ff0000";
        msg.LoadItems({{1, "نعم", "Yes"}});
        result = DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&msg});
    }
    Tx60MsgHolder msg{"msg", "DecoratedForm"};
    bool result = true;
};

} // namespace

class DecorateFormTest : public CommonTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DecorateFormTest, ControlsShowTheTableInEachDirection)
{
    const bool rtl = GetParam();
    arabic = rtl;
    auto d = open();
    DecoratedForm* form = nullptr;
    run(*d, [&](TestMainForm& m) {
        form = m.session().create<DecoratedForm>(rtl);
        form->show();
    });
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->result);
    EXPECT_EQ(d->rtl(), rtl);
    EXPECT_EQ(form->rightToLeft(), rtl);

    for (const Case& c : kCases) {
        if (c.rtl != rtl)
            continue;
        const std::string path = std::string("DecoratedForm.") + c.name;
        SCOPED_TRACE(path + (rtl ? " rtl" : " ltr"));
        const auto& props = d->props(path);
        const auto* glyph = props.if_contains("glyph");
        const std::string shown = glyph ? std::string(glyph->as_string()) : "";
        EXPECT_EQ(shown, *c.glyph ? ButtonPictureUrl(c.glyph) : "");
        EXPECT_EQ(d->caption(path), c.shown);
        if (*c.align) {
            const auto* a = props.if_contains("alignment");
            EXPECT_EQ(a ? std::string(a->as_string()) : "left", c.align);
        }
    }
    // The title panel (exact name only) and the grid's cells.
    if (rtl) {
        const auto& cap = d->props("DecoratedForm.FormCap");
        EXPECT_EQ(cap.at("color").as_string(), "#dce1dc");
        EXPECT_EQ(cap.at("fontColor").as_string(), "#000080");
    } else {
        EXPECT_FALSE(d->props("DecoratedForm.formcap").contains("color"));
    }
    const GridColumn& col = form->findAs<Grid>("GValueList")->columns().front();
    EXPECT_EQ(col.color, "#ffffff");
    EXPECT_EQ(col.fontColor, "");
    // The message table follows the screen's direction.
    EXPECT_TRUE(form->msg.ISintraweb);
    EXPECT_EQ(form->msg.GetItem(1), rtl ? "نعم" : "Yes");
}

INSTANTIATE_TEST_SUITE_P(Directions, DecorateFormTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "RightToLeft" : "LeftToRight";
                         });

TEST(ButtonPictures, LoadInRuleOrderAndStopAtAMissingPicture)
{
    EXPECT_EQ(ButtonPictures("btnCancelEdit", false), (std::vector<std::string>{"Edit", "cancel"}));
    EXPECT_EQ(ButtonPictures("btn_Up_Edit", false), (std::vector<std::string>{"Up"}));
    EXPECT_TRUE(ButtonPictures("lblCaption", true).empty());

    // Every picture a rule names exists in the shipped folder.
    for (const char* n :
         {"Up",    "Down",   "Edit",  "add",     "OK2",  "Delete2", "cancel", "save",
          "Exit",  "Search", "Print", "Refresh", "Stop", "Select",  "Outlay", "collect",
          "visit", "First",  "Prev",  "Next",    "Last", "Box"})
        EXPECT_TRUE(
            std::filesystem::is_regular_file(ButtonPictureFolder() / (std::string(n) + ".svg")))
            << n;
}

TEST_F(CommonTest, AMissingPictureEndsThatButtonsRulesOnly)
{
    const auto shipped = ButtonPictureFolder();
    testenv::TempDir pics("qmpics");
    std::ofstream(pics / "Edit.svg") << "<svg/>";
    std::ofstream(pics / "Exit.svg") << "<svg/>";
    SetButtonPictureFolder(pics.path());
    auto d = open();
    run(*d, [](TestMainForm& m) {
        auto* f = m.session().create<Form>("Pics");
        new SpeedButton(f, "btnCancelEdit"); // Edit loads, cancel is missing: Edit stays
        new SpeedButton(f, "btnSaveEdit");   // same
        new SpeedButton(f, "btnOkClose");    // OK2 missing: Exit is never reached
        new SpeedButton(f, "btnClose");
        DecorateForm(f, bsSizeable, fsNormal, poScreenCenter);
        f->show();
    });
    SetButtonPictureFolder(shipped);
    EXPECT_EQ(d->props("Pics.btnCancelEdit").at("glyph").as_string(), ButtonPictureUrl("Edit"));
    EXPECT_EQ(d->props("Pics.btnSaveEdit").at("glyph").as_string(), ButtonPictureUrl("Edit"));
    EXPECT_FALSE(d->props("Pics.btnOkClose").contains("glyph"));
    EXPECT_EQ(d->props("Pics.btnClose").at("glyph").as_string(), ButtonPictureUrl("Exit"));
}

TEST(ComponentNames, Sanitising)
{
    EXPECT_EQ(MakeComponentName("Doc Name"), "____Doc_Name");
    EXPECT_EQ(MakeComponentName("a|b.c d"), "____a_b_c_d");
    EXPECT_EQ(MakeComponentName(""), "____");
    EXPECT_EQ(ToComponentName("a.b-c,d e"), "a_b_c_d_e");
}

TEST_F(CommonTest, FindComponentByTrimmedNameAndFreeFrameComponents)
{
    auto d = open();
    bool ok = false;
    run(*d, [&](TestMainForm& m) {
        auto* f = m.session().create<Form>("Host");
        auto* fr = new Frame(f, "frm");
        auto* pnl = new Panel(fr, "pnlInner");
        new Label(pnl, "lblA");
        new Button(fr, "btnB");
        ok = FindFormComponent(f, "  FRM ") == fr && FindFrameComponent(fr, "lbla ") != nullptr &&
             FindFormComponent(f, "lblA") == nullptr;
        FreeFrameComponents(fr);
        ok = ok && fr->components().empty() && fr->children().empty();
        f->show();
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(d->exists("Host.frm"));
    EXPECT_FALSE(d->exists("Host.frm.btnB"));
}

TEST(CreateDataSetField, ByClassName)
{
    using namespace platform::db;
    AppIsAccess = true; // the last login was on the embedded engine
    Dataset ds;
    // A name that makes no component is refused; the same field as an integer is fine.
    EXPECT_FALSE(CreateDataSetField(ds, "q", "Doc Id", "TSmallintField", "", 0));
    EXPECT_TRUE(CreateDataSetField(ds, "q", "Doc Id", "TIntegerField", "", 0));
    EXPECT_TRUE(CreateDataSetField(ds, "q", "Name", "twidestringfield", "", 40));
    EXPECT_TRUE(CreateDataSetField(ds, "q", "Flag", "TBooleanField", "", 0));
    EXPECT_TRUE(CreateDataSetField(ds, "q", "Other", "TDateField", "", 0)); // creates nothing
    // On the embedded engine the first class counts even when a server class is named.
    EXPECT_TRUE(CreateDataSetField(ds, "q", "Amount", "TIntegerField", "TBCDField", 0));
    EXPECT_FALSE(CreateDataSetField(ds, "q", "Name", "TStringField", "", 40)); // duplicate
    ds.createDataSet();
    ASSERT_EQ(ds.fieldCount(), 4);
    EXPECT_EQ(ds.fieldByName("Doc Id").type(), FieldType::Integer);
    EXPECT_EQ(ds.fieldByName("Name").type(), FieldType::String);
    EXPECT_EQ(ds.fieldByName("Name").size(), 40);
    EXPECT_EQ(ds.fieldByName("Flag").type(), FieldType::Boolean);
    EXPECT_EQ(ds.fieldByName("Amount").type(), FieldType::Integer);
    EXPECT_EQ(ds.findField("Other"), nullptr);
    // An existing field is found by trimmed name; an open dataset takes no new field.
    EXPECT_TRUE(CreateDataSetField(ds, "q", " name ", "TStringField", "", 40));
    EXPECT_FALSE(CreateDataSetField(ds, "q", "Extra", "TStringField", "", 40));

    // After a login on the server engine the server class counts.
    AppIsAccess = false;
    Dataset server;
    EXPECT_TRUE(CreateDataSetField(server, "q", "Amount", "TIntegerField", "TBCDField", 0));
    server.createDataSet();
    EXPECT_EQ(server.fieldByName("Amount").type(), FieldType::Currency);
}

TEST_F(CommonTest, AFieldThatCannotBeMadeIsLogged)
{
    auto d = open();
    bool made = true;
    std::string log;
    run(*d, [&](TestMainForm&) {
        platform::db::Dataset ds;
        made = CreateDataSetField(ds, "q", "Doc Id", "TSmallintField", "", 0);
        std::ifstream in(CurrentSession().DataFolder + "Velmora.LOG");
        log.assign(std::istreambuf_iterator<char>(in), {});
    });
    EXPECT_FALSE(made);
    EXPECT_NE(log.find("Doc Id"), std::string::npos);
}
