#include "common/AppSettings.h"

#include "common/SessionHarness.h"

#include "platform/db/Connection.h"
#include "schema/DdlGenerator.h"
#include "schema/SchemaDescription.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::db::Connection;

class AppSettingsTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        createSettings(schema::SchemaDescription::current().table("Settings"));
    }

    void createSettings(const schema::Table& table)
    {
        const schema::DdlGenerator gen(engine());
        for (const auto& sql : gen.prelude())
            conn().execute(sql);
        conn().execute(gen.createTable(table));
    }

    TAppSetupDataRec load(Connection& c, int user = 0)
    {
        TAppSetupDataRec rec;
        LoadAppSettings(c, rec, user, 0, start, logTo());
        return rec;
    }
    TAppSetupDataRec load(int user = 0) { return load(conn(), user); }
    void save(const TAppSetupDataRec& rec, int user = 0)
    {
        SaveAppSettings(conn(), rec, user, logTo(), start);
    }

    TSettingsLog logTo()
    {
        return [this](const std::string& line) { log.push_back(line); };
    }
    std::int64_t rowCount() { return conn().scalar("SELECT COUNT(*) FROM Settings").toInt64(); }
    std::string stored(const std::string& name, int user = 0)
    {
        return conn()
            .scalar("SELECT Setting_value FROM Settings WHERE Setting_name = ? AND User_ID = ?",
                    {name, user})
            .toString();
    }
    void setStored(const std::string& name, const std::string& value)
    {
        conn().execute(
            "UPDATE Settings SET Setting_value = ? WHERE Setting_name = ? AND User_ID = 0",
            {value, name});
    }

    std::vector<std::string> log;
    testenv::TempDir home{"qmsettings"};
    std::string start = home.path().string() + "/";
};

TEST_P(AppSettingsTest, EmptyTableIsSeededOnceWithTheDefaults)
{
    const TAppSetupDataRec rec = load();
    EXPECT_EQ(rec.Version, "1.0.54");
    EXPECT_FALSE(rec.DoBackup);
    EXPECT_EQ(rec.BackupCount, 10);
    EXPECT_EQ(rec.LastBarcodeDocSerial, "0");
    EXPECT_EQ(rec.Mail.SenderAdress, "0");
    EXPECT_EQ(rec.Mail.SenderPassword, "0");
    EXPECT_EQ(rec.Mail.Host, DefaultMailHost);
    EXPECT_EQ(rec.Mail.Port, 587);
    EXPECT_EQ(rec.Mail.AbsenceDay, 3);
    EXPECT_TRUE(rec.Mail.SendPrevMonthReport);
    EXPECT_TRUE(rec.Orignal_File_Name);
    EXPECT_TRUE(rec.SMSSendDoctor);
    EXPECT_EQ(rec.SMSLang, 1);
    EXPECT_EQ(rec.TreatPart1, "Treatment_id");
    EXPECT_EQ(rec.TreatSerialSepartor, "/");
    EXPECT_EQ(rec.DateFormat, "dd/mm/yyyy");
    EXPECT_EQ(rec.DateSeparator, "-");
    EXPECT_EQ(rec.Storage_path, start + "files/Archive/");
    EXPECT_EQ(rec.BackupPath, start + "files/BackUp/");
    EXPECT_TRUE(log.empty()) << log.front();

    // Every key read program-wide has one row; the write-only paths have none yet.
    const std::int64_t seeded = rowCount();
    EXPECT_EQ(seeded, static_cast<std::int64_t>(AppSettingKeys().size()) - 4);
    for (const auto& [id, name] :
         std::vector<std::pair<int, std::string>>{{1, "VERSION"},
                                                  {3, "DOBACKUP"},
                                                  {5, "BACKUPCOUNT"},
                                                  {6, "BACKUPLASTDATE"},
                                                  {7, "LASTBARCODEDOCSERIAL"}})
        EXPECT_EQ(conn()
                      .scalar("SELECT Setting_name FROM Settings WHERE Setting_id = ?", {id})
                      .toString(),
                  name);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Settings WHERE Setting_id IN (2, 4)").toInt64(),
              0);

    load();
    EXPECT_EQ(rowCount(), seeded) << "a second load inserts nothing";
    load(7);
    EXPECT_EQ(rowCount(), seeded + 2) << "the user's own date rows";
    EXPECT_EQ(stored("DATEFORMAT", 7), "dd/mm/yyyy");
}

TEST_P(AppSettingsTest, ArabicValuesSurviveSaveAndAFreshConnection)
{
    TAppSetupDataRec rec = load();
    rec.FirmInfo.FirmName = "مؤسسة الأرشيف الحديثة";
    rec.FirmInfo.Address = "الرياض، شارع الملك فهد ١٢";
    rec.FirmInfo.Phone = "+966 11 555 0100";
    rec.FirmInfo.Fax = "+966 11 555 0101";
    rec.NamePrefix = "وثيقة-";
    rec.DoBackup = true;
    rec.BackupCount = 4;
    rec.Mail.Port = 25;
    rec.Mail.Host = "mail.example.test";
    rec.AutoMailSendLastDate = 43590;
    rec.UseHijri = true;
    rec.Orignal_File_Name = false;
    rec.SMSLang = 2;
    rec.Storage_path = "/elsewhere/"; // written, but the load derives it again
    rec.Version = "1.0.30";           // the upgrade chain's stamp is not the record's to move
    save(rec);
    EXPECT_EQ(stored("VERSION"), "1.0.54");
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(stored("AUTOMAILSENDLASTDATE"), "43590");
    EXPECT_EQ(stored("DOBACKUP"), "True");
    EXPECT_EQ(stored("STORAGE_PATH"), "/elsewhere/");

    auto other = connectAgain();
    const TAppSetupDataRec back = load(*other);
    EXPECT_EQ(back.FirmInfo.FirmName, rec.FirmInfo.FirmName);
    EXPECT_EQ(back.FirmInfo.Address, rec.FirmInfo.Address);
    EXPECT_EQ(back.FirmInfo.Phone, rec.FirmInfo.Phone);
    EXPECT_EQ(back.FirmInfo.Fax, rec.FirmInfo.Fax);
    EXPECT_EQ(back.NamePrefix, rec.NamePrefix);
    EXPECT_TRUE(back.DoBackup);
    EXPECT_EQ(back.BackupCount, 4);
    EXPECT_EQ(back.Mail.Port, 25);
    EXPECT_EQ(back.Mail.Host, "mail.example.test");
    EXPECT_DOUBLE_EQ(back.AutoMailSendLastDate, 43590);
    EXPECT_TRUE(back.UseHijri);
    EXPECT_FALSE(back.Orignal_File_Name);
    EXPECT_EQ(back.SMSLang, 2);
    EXPECT_EQ(back.Storage_path, start + "files/Archive/");
}

TEST_P(AppSettingsTest, BadStoredValueFallsBackWithoutStoppingTheLoad)
{
    TAppSetupDataRec rec = load();
    rec.Mail.DayNumber = 9;
    rec.SMSSenderName = "أرشيف";
    rec.FirmInfo.Fax = "123";
    save(rec);
    setStored("MAIL.PORT", "abc");
    setStored("DOBACKUP", "perhaps");
    setStored("AUTOMAILSENDLASTDATE", "yesterday");
    setStored("BACKUPCOUNT", "");

    TAppSetupDataRec back;
    back.Mail.Port = 1234; // whatever the record held before
    LoadAppSettings(conn(), back, 0, 0, start, logTo());
    EXPECT_EQ(back.Mail.Port, 587);
    EXPECT_FALSE(back.DoBackup);
    EXPECT_DOUBLE_EQ(back.AutoMailSendLastDate, 0);
    EXPECT_EQ(back.BackupCount, 10);
    // Keys after the bad ones are still read.
    EXPECT_EQ(back.Mail.DayNumber, 9);
    EXPECT_EQ(back.SMSSenderName, "أرشيف");
    EXPECT_EQ(back.FirmInfo.Fax, "123");
    EXPECT_EQ(stored("MAIL.PORT"), "abc") << "a load does not rewrite rows";
}

TEST_P(AppSettingsTest, NamesAreFoundWhateverTheirLetterCase)
{
    conn().execute("INSERT INTO Settings (Setting_id, Dept_ID, User_ID, Setting_name, "
                   "Setting_value) VALUES (100, 0, 0, 'mail.host', 'lower.example.test')");
    const TAppSetupDataRec rec = load();
    EXPECT_EQ(rec.Mail.Host, "lower.example.test");
    EXPECT_EQ(conn()
                  .scalar("SELECT COUNT(*) FROM Settings WHERE Setting_id <> 100 AND "
                          "Setting_value = ?",
                          {std::string(DefaultMailHost)})
                  .toInt64(),
              0)
        << "no second MAIL.HOST row";
}

TEST_P(AppSettingsTest, UserDateFormatReplacesTheProgramWideOne)
{
    load();
    load(5);
    conn().execute("UPDATE Settings SET Setting_value = 'yyyy/mm/dd' WHERE Setting_name = "
                   "'DATEFORMAT' AND User_ID = 5");
    EXPECT_EQ(load(5).DateFormat, "yyyy/mm/dd");
    EXPECT_EQ(load(0).DateFormat, "dd/mm/yyyy");

    TAppSetupDataRec rec = load(5);
    rec.DateSeparator = "/";
    save(rec, 5);
    EXPECT_EQ(stored("DATESEPARATOR", 5), "/");
}

// A value the database refuses (here an older, narrow Setting_value column) is logged with its
// key, and the other keys are still saved.
TEST_P(AppSettingsTest, LongValueRefusedByANarrowColumnIsLoggedAndTheRestSaved)
{
    conn().execute("DROP TABLE Settings");
    schema::Table narrow = schema::SchemaDescription::current().table("Settings");
    for (auto& c : narrow.columns)
        if (schema::sameName(c.name, "Setting_value"))
            c = schema::Column(c.name, schema::ColumnType::Varchar, 128);
    createSettings(narrow);

    TAppSetupDataRec rec = load();
    rec.Mail.CC = std::string(300, 'c');
    rec.Mail.BCC = "bcc@example.test";
    save(rec);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("\"MAIL.CC\" was not saved (value of 300 characters)"), std::string::npos)
        << log[0];
    EXPECT_EQ(stored("MAIL.CC"), "") << "the old value stays, not a cut one";
    EXPECT_EQ(stored("MAIL.BCC"), "bcc@example.test");
}

TEST_P(AppSettingsTest, LongValuesRoundTrip)
{
    TAppSetupDataRec rec = load();
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "عنوان ";
    rec.FirmInfo.Address = longText;
    rec.Mail.CC = std::string(2000, 'x') + "@example.test";
    save(rec);
    EXPECT_TRUE(log.empty()) << log.front();
    const TAppSetupDataRec back = load();
    EXPECT_EQ(back.FirmInfo.Address, longText);
    EXPECT_EQ(back.Mail.CC, rec.Mail.CC);
}

TEST_P(AppSettingsTest, ClosedConnectionGivesDefaultsAndWritesNothing)
{
    conn().close();
    TAppSetupDataRec rec;
    rec.Mail.Port = 1;
    LoadAppSettings(conn(), rec, 0, 0, start, logTo());
    EXPECT_EQ(rec.Mail.Port, 587);
    EXPECT_EQ(rec.Version, "1.0.54");
    EXPECT_EQ(rec.Storage_path, start + "files/Archive/");
    SaveAppSettings(conn(), rec, 0, logTo());
    EXPECT_FALSE(log.empty()) << "a failed save is logged";
    conn().open();
    EXPECT_EQ(rowCount(), 0);
}

TEST_P(AppSettingsTest, SessionFormsUseTheSessionRecordAndConnection)
{
    sessiontest::SessionHarness h;
    h.connect(database().params());
    h.run([] {
        LoadAppSettings(0, 0);
        CurrentSession().AppSettings.FirmInfo.FirmName = "شركة الوثائق";
        CurrentSession().AppSettings.Mail.Port = 465;
        SaveAppSettings(0, 0);
        CurrentSession().AppSettings = TAppSetupDataRec{};
        LoadAppSettings(0, 0);
    });
    EXPECT_EQ(h.module->AppSettings.FirmInfo.FirmName, "شركة الوثائق");
    EXPECT_EQ(h.module->AppSettings.Mail.Port, 465);
    EXPECT_EQ(h.module->AppSettings.Storage_path, h.module->StartFolder + "files/Archive/");
    EXPECT_TRUE(h.takeDialogs().empty());

    // An unreadable table: defaults, and the error on the main page.
    conn().execute("DROP TABLE Settings");
    h.run([] { LoadAppSettings(0, 0); });
    EXPECT_EQ(h.module->AppSettings.Mail.Port, 587);
    const auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The settings could not be read; the defaults are used.");
}

TEST_P(AppSettingsTest, MailPasswordIsStoredEncryptedWithTheProgramFoldersKey)
{
    TAppSetupDataRec rec = load();
    rec.Mail.SenderPassword = "smtp-p@ss كلمة";
    save(rec);
    const std::string sealed = stored("MAIL.SENDERPASSWORD");
    EXPECT_EQ(sealed.rfind(SealedSecretPrefix, 0), 0u) << sealed;
    EXPECT_EQ(sealed.find("smtp-p@ss"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(SecretKeyFile(start)).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(load().Mail.SenderPassword, "smtp-p@ss كلمة");
    save(load());
    EXPECT_EQ(stored("MAIL.SENDERPASSWORD"), sealed) << "unchanged: not sealed anew";

    // An older clear value: read once, then kept encrypted.
    setStored("MAIL.SENDERPASSWORD", "old-clear");
    EXPECT_EQ(load().Mail.SenderPassword, "old-clear");
    EXPECT_EQ(stored("MAIL.SENDERPASSWORD").rfind(SealedSecretPrefix, 0), 0u);
    EXPECT_EQ(load().Mail.SenderPassword, "old-clear");
    EXPECT_TRUE(log.empty()) << log.front();

    // Another program folder's key, or a damaged value, opens nothing and says so in the log.
    testenv::TempDir other("qmsettings");
    TAppSetupDataRec foreign;
    LoadAppSettings(conn(), foreign, 0, 0, other.path().string() + "/", logTo());
    EXPECT_EQ(foreign.Mail.SenderPassword, "");
    setStored("MAIL.SENDERPASSWORD", std::string(SealedSecretPrefix) + "AAAA");
    EXPECT_EQ(load().Mail.SenderPassword, "");
    EXPECT_EQ(log.size(), 2u);

    // Without a key that can be made, a password is not saved at all rather than in clear.
    log.clear();
    rec.Mail.SenderPassword = "never-clear";
    SaveAppSettings(conn(), rec, 0, logTo(), start + "no/such/folder/");
    EXPECT_EQ(stored("MAIL.SENDERPASSWORD").find("never-clear"), std::string::npos);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("the mail password was not saved"), std::string::npos) << log[0];
}

QM_DB_TEST_SUITE(AppSettingsTest);

} // namespace
