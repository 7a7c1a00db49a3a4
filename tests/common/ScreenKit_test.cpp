// The screen kit: a window built from it flows (no fixed positions), its labels share the
// width of the longest one in either language, its primary action is the default button and
// Escape cancels; the pickers and the mail sender built on it read in the session's language,
// and an empty list says so.
#include "common/CommonFixture.h"

#include "common/ScreenKit.h"
#include "common/TMailSender.h"
#include "platform/web/CheckBox.h"
#include "support/ScreenTexts.h"

#include <gmock/gmock.h>

using namespace commontest;

namespace {

class KitForm : public Form {
public:
    static constexpr const char* kFormName = "KitForm";
    explicit KitForm(Session& s) : Form(s, kFormName)
    {
        setCaption(Text("نافذة", "Window"));
        new kit::CaptionFrame(this, "FormCap", Text("عنوان", "Title"),
                              Text("ما تفعله النافذة", "What the window does"));
        const kit::OkCancel bar = kit::AddOkCancel(this);
        bar.ok->onClick = [this] { close(mrOk); };
        auto* rows = new kit::FieldRows(this, "rows");
        rows->setAlign(Align::Client);
        rows->addEdit("edShort", Text("اسم", "Name"));
        // The Arabic caption is the longer one: the column takes its width in both languages.
        rows->addEdit("edLong", Text("العنوان الكامل للمراسلات الواردة", "Full address"));
        rows->addCombo("cbKind", Text("النوع", "Kind"), {"a", "b"});
        rows->addCheck("chkOn", Text("مفعل", "Enabled"));
        new Label(this, "lblOnly", Text("English only"));
    }
};

class ScreenKitTest : public CommonTest {};

TEST_F(ScreenKitTest, WindowLayoutAndButtons)
{
    for (const bool ar : {false, true}) {
        arabic = ar;
        auto d = open();
        int result = 0;
        run(*d, [&](TestMainForm&) {
            Session::current().create<KitForm>()->showModal([&](int r) { result = r; });
        });
        const std::string F = "KitForm.";
        // The bar: along the bottom, flowing, the buttons at the reading end.
        EXPECT_EQ(d->props(F + "pnlButtons").at("align").as_string(), "bottom");
        EXPECT_EQ(d->props(F + "pnlButtons").at("layout").as_string(), "flow");
        EXPECT_TRUE(d->props(F + "btnOk").at("default").as_bool());
        EXPECT_TRUE(d->props(F + "btnCancel").at("cancel").as_bool());
        EXPECT_EQ(d->props(F + "btnOk").at("align").as_string(), "right");
        EXPECT_EQ(d->caption(F + "btnCancel"), ar ? "إلغاء" : "Cancel");
        // The rows: labels named after their fields, one width for the column.
        const auto width = [&](const char* label) {
            return d->props(F + label).at("width").as_int64();
        };
        EXPECT_EQ(width("lbledShort"), width("lbledLong"));
        EXPECT_EQ(width("lbledShort"), width("lblcbKind"));
        EXPECT_GE(width("lbledLong"), kit::TextWidth(Text("العنوان الكامل للمراسلات الواردة")));
        EXPECT_EQ(d->props(F + "edShort").at("align").as_string(), "client");
        EXPECT_FALSE(d->props(F + "edShort").contains("left")) << "no fixed position";
        EXPECT_EQ(d->caption(F + "FormCap"), ar ? "عنوان" : "Title");

        // The language check finds the one text that is English only.
        std::vector<std::string> wrong;
        run(*d, [&](TestMainForm&) {
            wrong = testenv::textsInTheWrongLanguage(*Session::current().findForm("KitForm"), ar);
        });
        if (ar)
            EXPECT_THAT(wrong, ::testing::ElementsAre("lblOnly: English only"));
        else
            EXPECT_THAT(wrong, ::testing::IsEmpty());

        // Escape is the cancel button: the modal window answers mrCancel.
        d->key(F + "edShort", "Escape");
        EXPECT_EQ(result, mrCancel);
        run(*d, [&](TestMainForm&) {
            Session::current().create<KitForm>()->showModal([&](int r) { result = r; });
        });
        d->key(F + "edShort", "Enter");
        EXPECT_EQ(result, mrOk) << "Enter presses the primary action";
    }
}

TEST_F(ScreenKitTest, MailSenderTitlesAndEmptyList)
{
    for (const bool ar : {false, true}) {
        arabic = ar;
        auto d = open();
        run(*d, [](TestMainForm&) { Session::current().create<TMailSender>()->show(); });
        const auto& grid = d->props("MailSender.G");
        EXPECT_EQ(grid.at("emptyText").as_string(),
                  ar ? "لا توجد رسائل تنتظر الإرسال." : "No messages are waiting to be sent.");
        const auto& cols = grid.at("columns").as_array();
        ASSERT_FALSE(cols.empty());
        EXPECT_EQ(cols[0].at("title").as_string(), ar ? "نص التنبيه" : "Message");
        for (const auto& c : cols) {
            const std::string title(c.at("title").as_string());
            EXPECT_EQ(title.find('_'), std::string::npos) << "a raw column name: " << title;
            EXPECT_GE(c.at("width").as_int64(), kit::TextWidth(Text(title)))
                << title << " is wider than its column";
        }
        std::vector<std::string> wrong;
        run(*d, [&](TestMainForm&) {
            wrong =
                testenv::textsInTheWrongLanguage(*Session::current().findForm("MailSender"), ar);
        });
        EXPECT_THAT(wrong, ::testing::IsEmpty());
        EXPECT_TRUE(d->props("MailSender.btnSendMail").at("default").as_bool());
    }
}

} // namespace
