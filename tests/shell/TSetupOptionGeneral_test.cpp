// The options screen on both engines: every kind of setting edited, saved in one pass and read
// back from the table; refused values with their messages and nothing saved; the right and the
// login the screen needs; the mail password kept out of the browser; cancel and escape; and a
// daily-mail day claimed meanwhile that a save must not move back.
#include "common/InboxFixture.h"

#include "common/AppSettings.h"
#include "common/ProcRegistry.h"
#include "platform/web/Session.h"
#include "shell/TSetupOptionGeneral.h"
#include "shell/TUniMainModule.h"
#include "support/ScreenTexts.h"

#include <gmock/gmock.h>

using namespace inboxtest;

namespace {

const std::string F = "SetupOptionGeneral.";

class SetupOptionGeneralTest : public InboxFixture {
protected:
    TAppSetupDataRec stored()
    {
        TAppSetupDataRec rec;
        LoadAppSettings(conn(), rec, 0, 0, home.path().string() + "/",
                        [](const std::string&) {});
        return rec;
    }

    void openScreen(HeadlessDriver& driver)
    {
        run(driver, [](TestMainForm&) { ShowSetupOptionGeneral(); });
    }

    std::vector<std::string> dialogs(HeadlessDriver& driver)
    {
        std::vector<std::string> texts;
        while (driver.hasDialog()) {
            texts.push_back(driver.dialog().text);
            driver.answer(1);
        }
        return texts;
    }

    TAppSetupDataRec session(HeadlessDriver& driver)
    {
        TAppSetupDataRec rec;
        run(driver, [&](TestMainForm&) { rec = UniMainModule().AppSettings; });
        return rec;
    }
};

} // namespace

TEST_P(SetupOptionGeneralTest, EditsEverySortOfSettingAndSavesThem)
{
    ASSERT_EQ(stored().DateFormat, "dd/mm/yyyy") << "the default matches no item";
    openScreen(*d);
    ASSERT_TRUE(d->exists("SetupOptionGeneral"));
    EXPECT_TRUE(d->modal("SetupOptionGeneral"));
    EXPECT_FALSE(d->visible(F + "tsSMS"));
    EXPECT_FALSE(d->visible(F + "tsSharepoint"));
    EXPECT_FALSE(d->visible(F + "tsBackup"));
    EXPECT_EQ(d->props(F + "Pages").at("activePage").as_int64(), 0) << "opens on its first tab";
    EXPECT_EQ(d->itemIndex(F + "cbDateFormat"), -1) << "a stored format none of the items";
    EXPECT_TRUE(d->checked(F + "chkOriginalName"));
    EXPECT_FALSE(d->enabled(F + "chkOriginalName"));

    d->type(F + "edFirmName", "مؤسسة الاختبار");
    d->type(F + "edPhone", "+966 11 000");
    d->type(F + "edFooterText", "تذييل التقارير – Reports footer");
    d->setChecked(F + "chkAllowMail", true);
    EXPECT_TRUE(d->enabled(F + "pnlMail"));
    d->type(F + "edHost", " mail.example.test ");
    d->type(F + "edPort", "2525");
    d->type(F + "edPassword", "n3w-pass");
    d->setChecked(F + "chkAutoMail", true);
    d->type(F + "edSendTime", "07:45");
    d->setChecked(F + "chkCustomSerial", true);
    d->selectText(F + "cbPart1", "Treatment_id");
    d->selectText(F + "cbPart2", "Dept_id");
    d->type(F + "edDigits1", "5");
    d->selectText(F + "cbSeparator", "-");
    d->setChecked(F + "chkEachDept", true);
    d->setChecked(F + "chkFileNameFormat", true);
    d->selectText(F + "cbTimeFormat", "hh_mm");
    d->setChecked(F + "chkAddDate", true);
    d->type(F + "edPrefix", "IN");
    d->click(F + "btnOk");
    EXPECT_THAT(dialogs(*d), ::testing::IsEmpty());
    EXPECT_FALSE(d->exists("SetupOptionGeneral") && d->visible("SetupOptionGeneral"));

    const TAppSetupDataRec s = session(*d);
    EXPECT_EQ(s.FirmInfo.FirmName, "مؤسسة الاختبار");
    EXPECT_EQ(s.FirmInfo.Phone, "+966 11 000");

    const TAppSetupDataRec r = stored();
    EXPECT_EQ(r.FirmInfo.FooterText, "تذييل التقارير – Reports footer");
    EXPECT_TRUE(r.AllowMailSender);
    EXPECT_EQ(r.Mail.Host, "mail.example.test");
    EXPECT_EQ(r.Mail.Port, 2525);
    EXPECT_EQ(r.Mail.SenderPassword, "n3w-pass");
    EXPECT_TRUE(r.Mail.Automatic);
    EXPECT_EQ(r.Mail.sendTime, "07:45");
    EXPECT_TRUE(r.UseCustomSerial);
    EXPECT_EQ(r.TreatPart1, "Treatment_id");
    EXPECT_EQ(r.TreatPart2, "Dept_id");
    EXPECT_EQ(r.TreatPart3, "0") << "nothing selected";
    EXPECT_EQ(r.TreatPart1Digits, 5);
    EXPECT_EQ(r.TreatSerialSepartor, "-");
    EXPECT_TRUE(r.Each_dept_has_separate_Order);
    EXPECT_TRUE(r.Enable_File_Name_Format);
    EXPECT_EQ(r.TimeFormat, "hh_mm");
    EXPECT_EQ(r.NamePrefix, "IN");
    EXPECT_TRUE(r.Add_Date);
    EXPECT_TRUE(r.Orignal_File_Name);
    EXPECT_EQ(conn()
                  .scalar("select Setting_value from Settings where upper(Setting_name) = "
                          "'DATEFORMAT' and User_ID = 0")
                  .toString(),
              "")
        << "an unmatched date format is saved empty";

    // The next opening shows what was saved.
    openScreen(*d);
    EXPECT_EQ(d->text(F + "edFooterText"), "تذييل التقارير – Reports footer");
    EXPECT_EQ(d->text(F + "edPort"), "2525");
    EXPECT_EQ(d->text(F + "edSendTime"), "07:45");
    EXPECT_EQ(d->itemIndex(F + "cbPart2"), 3);
    EXPECT_TRUE(d->checked(F + "chkAddDate"));
}

TEST_P(SetupOptionGeneralTest, RefusesValuesWithAMessageAndSavesNothing)
{
    struct Case {
        const char* edit;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"edPort", "abc", "The port must be a whole number from 1 to 65535"},
        {"edPort", "70000", "The port must be a whole number from 1 to 65535"},
        {"edPort", "0", "The port must be a whole number from 1 to 65535"},
        {"edDigits2", "2.5", "The number of digits must be a whole number from 0 to 20"},
        {"edDigits3", "-1", "The number of digits must be a whole number from 0 to 20"},
    };
    const TAppSetupDataRec before = stored();
    for (const Case& c : cases) {
        openScreen(*d);
        d->type(F + "edFirmName", "changed");
        d->setChecked(F + "chkAllowMail", true);
        d->setChecked(F + "chkAutoMail", true);
        d->setChecked(F + "chkCustomSerial", true);
        d->type(F + c.edit, c.value);
        d->click(F + "btnOk");
        EXPECT_THAT(dialogs(*d), ::testing::ElementsAre(c.message)) << c.edit << " " << c.value;
        EXPECT_TRUE(d->visible("SetupOptionGeneral")) << "stays open to be corrected";
        d->click(F + "x11BitBtn1");
        EXPECT_FALSE(session(*d).AllowMailSender) << c.value;
    }
    const TAppSetupDataRec after = stored();
    EXPECT_EQ(after.AllowMailSender, before.AllowMailSender);
    EXPECT_EQ(after.Mail.Port, before.Mail.Port);
    EXPECT_EQ(after.Mail.sendTime, before.Mail.sendTime);

    // An empty port is no port.
    openScreen(*d);
    d->setChecked(F + "chkAllowMail", true);
    d->type(F + "edPort", " ");
    d->click(F + "btnOk");
    EXPECT_THAT(dialogs(*d), ::testing::IsEmpty());
    EXPECT_EQ(stored().Mail.Port, 0);

    // In an Arabic session the refusal is Arabic.
    arabic = true;
    auto ar = open();
    connectSession(*ar);
    openScreen(*ar);
    ar->setChecked(F + "chkAllowMail", true);
    ar->type(F + "edPort", "x");
    ar->click(F + "btnOk");
    EXPECT_THAT(dialogs(*ar),
                ::testing::ElementsAre("رقم المنفذ يجب ان يكون رقما صحيحا من 1 الى 65535"));
}

TEST_P(SetupOptionGeneralTest, ANewDatabasesMailSettingsShowAsNotSet)
{
    // The settings store's "not set" ("0") is not shown as a sender, a password or a number.
    ASSERT_EQ(stored().Mail.SenderAdress, "0");
    openScreen(*d);
    EXPECT_EQ(d->text(F + "edFrom"), "");
    EXPECT_EQ(d->text(F + "edPassword"), "") << "no password is stored";
    EXPECT_EQ(d->text(F + "edExpireDay"), "");
    EXPECT_EQ(d->caption(F + "lbledExpireDay"), "Expire days");
    EXPECT_EQ(d->kind(F + "edSendTime"), "time");
    EXPECT_EQ(d->text(F + "edSendTime"), "00:00");

    // Typing a password of stars is a password like any other when none was stored.
    d->setChecked(F + "chkAllowMail", true);
    d->type(F + "edFrom", "archive@example.test");
    d->type(F + "edPassword", TSetupOptionGeneral::kPasswordPlaceholder);
    d->click(F + "btnOk");
    EXPECT_THAT(dialogs(*d), ::testing::IsEmpty());
    EXPECT_EQ(stored().Mail.SenderAdress, "archive@example.test");
    EXPECT_EQ(stored().Mail.SenderPassword, TSetupOptionGeneral::kPasswordPlaceholder);
}

TEST_P(SetupOptionGeneralTest, SendTimeIsWrittenInTheSessionsTimeFormat)
{
    struct Case {
        bool amPm;
        const char* picked;
        const char* stored;
    };
    for (const Case& c : {Case{false, "20:15", "20:15"}, Case{true, "20:15", "08:15 PM"},
                          Case{true, "00:05", "12:05 AM"}, Case{false, "", "00:00"}}) {
        run(*d, [&](TestMainForm&) { UniMainModule().AppSettings.TimeAM_PM = c.amPm; });
        openScreen(*d);
        d->setChecked(F + "chkAllowMail", true);
        d->setChecked(F + "chkAutoMail", true);
        d->type(F + "edSendTime", c.picked);
        d->click(F + "btnOk");
        EXPECT_THAT(dialogs(*d), ::testing::IsEmpty());
        EXPECT_EQ(stored().Mail.sendTime, c.stored) << c.picked;
        // Shown again as the same time of day.
        openScreen(*d);
        EXPECT_EQ(d->text(F + "edSendTime"), *c.picked ? c.picked : "00:00");
        d->click(F + "x11BitBtn1");
    }
}

TEST_P(SetupOptionGeneralTest, NeedsTheRightAndALogin)
{
    // Opened by its registered procedure name while the right is there.
    run(*d, [](TestMainForm&) { CallProc("OpenGeneralSettings"); });
    ASSERT_TRUE(d->exists("SetupOptionGeneral"));
    d->click(F + "x11BitBtn1");

    run(*d, [](TestMainForm&) {
        TzSecUsersFormPreviliges r;
        r.ScreenKey = "Options_Edit";
        r.CanOperate = false;
        UniMainModule().ScreenRights = {r};
    });
    openScreen(*d);
    EXPECT_THAT(dialogs(*d), ::testing::ElementsAre("You have no premission to do this task"));
    EXPECT_FALSE(d->exists("SetupOptionGeneral") && d->visible("SetupOptionGeneral"));

    // Made some other way without the right, or with nobody logged in, it closes itself.
    bool closed = false;
    run(*d, [&](TestMainForm&) {
        closed = platform::web::Session::current().create<TSetupOptionGeneral>()->closed();
    });
    EXPECT_TRUE(closed);
    run(*d, [&](TestMainForm&) {
        UniMainModule().ScreenRights.clear();
        UniMainModule().LoginUserInfo.User_id = 0;
        closed = platform::web::Session::current().create<TSetupOptionGeneral>()->closed();
    });
    EXPECT_TRUE(closed);
}

TEST_P(SetupOptionGeneralTest, PasswordStaysOnTheServer)
{
    stored();
    // An older database's password in clear: read once and stored encrypted.
    conn().execute("update Settings set Setting_value = 's3cret-pw' where "
                   "upper(Setting_name) = 'MAIL.SENDERPASSWORD'");
    ASSERT_EQ(stored().Mail.SenderPassword, "s3cret-pw");
    const auto row = [&] {
        return conn()
            .scalar("select Setting_value from Settings where "
                    "upper(Setting_name) = 'MAIL.SENDERPASSWORD'")
            .toString();
    };
    EXPECT_EQ(row().rfind(SealedSecretPrefix, 0), 0u) << row();
    EXPECT_EQ(row().find("s3cret"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(home.path() / "Quarrimel.key").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(stored().Mail.SenderPassword, "s3cret-pw");
    openScreen(*d);
    EXPECT_EQ(d->text(F + "edPassword"), TSetupOptionGeneral::kPasswordPlaceholder);
    EXPECT_EQ(d->lastBody().find("s3cret-pw"), std::string::npos);
    d->setChecked(F + "chkAllowMail", true);
    d->type(F + "edHost", "smtp.example.test");
    const std::string sealed = row();
    d->click(F + "btnOk");
    EXPECT_EQ(stored().Mail.SenderPassword, "s3cret-pw") << "placeholder left: kept";
    EXPECT_EQ(row(), sealed) << "an unchanged password is not rewritten";
    EXPECT_EQ(session(*d).Mail.SenderPassword, "s3cret-pw");

    openScreen(*d);
    d->setChecked(F + "chkAllowMail", true);
    d->type(F + "edPassword", "n3w-secret");
    d->click(F + "btnOk");
    EXPECT_EQ(row().rfind(SealedSecretPrefix, 0), 0u);
    EXPECT_EQ(row().find("n3w-secret"), std::string::npos);
    EXPECT_EQ(stored().Mail.SenderPassword, "n3w-secret");

    openScreen(*d);
    d->setChecked(F + "chkAllowMail", true);
    d->type(F + "edPassword", "");
    d->click(F + "btnOk");
    EXPECT_EQ(conn()
                  .scalar("select Setting_value from Settings where "
                          "upper(Setting_name) = 'MAIL.SENDERPASSWORD'")
                  .toString(),
              "")
        << "cleared on purpose";
    EXPECT_EQ(session(*d).Mail.SenderPassword, "");
}

TEST_P(SetupOptionGeneralTest, CancelAndEscapeChangeNothing)
{
    const std::string before = stored().Mail.Host;
    for (bool escape : {false, true}) {
        openScreen(*d);
        d->setChecked(F + "chkAllowMail", true);
        d->type(F + "edHost", "changed.example.test");
        if (escape)
            d->key(F + "edHost", "Escape");
        else
            d->click(F + "x11BitBtn1");
        EXPECT_FALSE(d->exists("SetupOptionGeneral")) << escape;
        EXPECT_EQ(session(*d).Mail.Host, before) << escape;
    }
    EXPECT_EQ(stored().Mail.Host, before);
}

TEST_P(SetupOptionGeneralTest, ASaveNeverMovesTheMailDayBack)
{
    stored();
    openScreen(*d);
    // Another session claims today's mail while the screen is open.
    conn().execute("update Settings set Setting_value = '20261212' where "
                   "upper(Setting_name) = 'AUTOMAILSENDLASTDATE'");
    d->click(F + "btnOk");
    EXPECT_THAT(dialogs(*d), ::testing::IsEmpty());
    EXPECT_DOUBLE_EQ(stored().AutoMailSendLastDate, 20261212);
}

QM_DB_TEST_SUITE(SetupOptionGeneralTest);

// Every tab, label, check box and button reads in the session's language.
TEST_P(SetupOptionGeneralTest, TextsInTheSessionLanguage)
{
    for (const bool ar : {false, true}) {
        arabic = ar;
        auto driver = open();
        connectSession(*driver);
        openScreen(*driver);
        ASSERT_TRUE(driver->exists("SetupOptionGeneral"));
        std::vector<std::string> wrong;
        run(*driver, [&](TestMainForm&) {
            auto* f = platform::web::Session::current().findForm("SetupOptionGeneral");
            ASSERT_NE(f, nullptr);
            wrong = testenv::textsInTheWrongLanguage(*f, ar);
        });
        EXPECT_THAT(wrong, ::testing::IsEmpty()) << (ar ? "Arabic" : "English");
        EXPECT_EQ(driver->caption(F + "tsGeneral"), ar ? "خيارات عامة" : "General Options");
        EXPECT_EQ(driver->caption(F + "btnOk"), ar ? "موافق" : "Ok");
        EXPECT_TRUE(driver->props(F + "btnOk").at("default").as_bool());
    }
}
