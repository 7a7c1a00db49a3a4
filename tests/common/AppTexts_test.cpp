// Texts by language, error and information boxes and the silent abort, in a live session.
#include "common/AppTexts.h"

#include "common/SessionHarness.h"
#include "platform/web/Form.h"

#include <gtest/gtest.h>

#include <fstream>

using sessiontest::SessionHarness;

namespace {

// A program folder whose ini stores Arabic for the test client's address.
void arabicFor127(const std::filesystem::path& home)
{
    std::ofstream ini(home / "Quarrimel.ini");
    ini << "[Lang]\nRTL_127.0.0.1_0_0_0=True\n";
}

} // namespace

TEST(AppTexts, ChooseTextFollowsTheSessionLanguageAlsoForEmptyTexts)
{
    SessionHarness en;
    SessionHarness ar("127.0.0.1", arabicFor127);
    std::string e1, e2, a1, a2;
    bool eFlag = true, aFlag = false;
    en.run([&] {
        e1 = ChooseText("عربي", "English");
        e2 = SelectLangText("عربي", "");
        eFlag = IsArabicSession();
    });
    ar.run([&] {
        a1 = ChooseText("عربي", "English");
        a2 = ChooseText("", "English");
        aFlag = IsArabicSession();
    });
    EXPECT_EQ(e1, "English");
    EXPECT_EQ(e2, "");
    EXPECT_FALSE(eFlag);
    EXPECT_EQ(a1, "عربي");
    EXPECT_EQ(a2, "");
    EXPECT_TRUE(aFlag);
}

TEST(AppTexts, OutsideASessionEnglishAndBoxesAreSwallowed)
{
    EXPECT_EQ(ChooseText("عربي", "English"), "English");
    EXPECT_NO_THROW(ShowErrorMsg(nullptr, "nobody sees this"));
    EXPECT_NO_THROW(ShowMainErrorMsg("nobody sees this"));
}

TEST(AppTexts, RaiseErrorMsgShowsOneBoxAndEndsTheHandlerQuietly)
{
    SessionHarness h;
    bool after = false;
    h.run([&] {
        RaiseErrorMsg("Folder name is empty");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(h.driver->dialogCount(), 1u);
    EXPECT_EQ(h.driver->dialog().kind, "error");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"Folder name is empty"});
    EXPECT_TRUE(h.appLog.empty()) << "a silent abort is not an error";
}

TEST(AppTexts, BoxesOverAFormAndWithoutOne)
{
    SessionHarness h;
    bool afterShow = false, afterInfo = false;
    h.run([&] {
        auto* form = platform::web::Session::current().findForm("TestForm");
        ShowErrorMsg(form, "first");
        ErrorMsgBox(nullptr, "second");
        afterShow = true;
        RaiseInfoMsg("saved", form);
        afterInfo = true;
    });
    EXPECT_TRUE(afterShow);
    EXPECT_FALSE(afterInfo);
    ASSERT_EQ(h.driver->dialogCount(), 3u);
    EXPECT_EQ(h.driver->dialog().kind, "info");
    EXPECT_EQ(h.takeDialogs(), (std::vector<std::string>{"saved", "second", "first"}));
}

TEST(AppTexts, RaiseLocalizedErrorTranslatesOnlyTheFixedMessagesInArabic)
{
    struct Case {
        bool arabic;
        std::string msg, shown;
    };
    const Case cases[] = {
        {false, "Select directory", "Select directory"},
        {true, "Select directory", "اختيار مجلد"},
        {true, "select directory", "select directory"},
        {true, "Port already used by another program", "رقم البورت مشغول بواسطة برنامج اخر"},
        {true, "You have no premission to do this task", "ليس لديك الصلاحية لتنفيذ هذا الامر"},
        {true, "You do not have permission to do this task", "ليس لديك الصلاحية لعمل هذه الوظيفة"},
        {true, "Data Already used.It will not be deleted",
         "البيان مستخدم بالفعل . لن يتم حذف البيان"},
        {true, "Something else", "Something else"},
    };
    SessionHarness en;
    SessionHarness ar("127.0.0.1", arabicFor127);
    for (const auto& c : cases) {
        SessionHarness& h = c.arabic ? ar : en;
        bool after = false;
        h.run([&] {
            RaiseLocalizedError(c.msg, platform::web::Session::current().findForm("TestForm"));
            after = true;
        });
        EXPECT_FALSE(after) << c.msg;
        EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{c.shown}) << c.msg;
    }
}
