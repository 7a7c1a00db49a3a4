// The server module's port: default, written back, kept, refused when it is no port number.
#include "platform/ini/IniFile.h"
#include "shell/TUniServerModule.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(TUniServerModule, PortFromTheIniAndWrittenBack)
{
    testenv::TempDir home("qmsrv");
    {
        TUniServerModule m(home.path());
        EXPECT_EQ(UniServerModule(), &m);
        m.UniGUIServerModuleCreate(); // no ini at all
        EXPECT_EQ(m.Port(), 8093);
        EXPECT_EQ(m.Title(), "Quarrimel 5.0");
        EXPECT_TRUE(std::filesystem::is_directory(m.TempFolderPath()));
    }
    EXPECT_EQ(UniServerModule(), nullptr);
    platform::ini::IniFile ini(home / "Quarrimel.ini");
    EXPECT_EQ(ini.readString("Port", "HTTP"), "8093");
    ini.writeString("Port", "HTTP", " 9001 ");
    TUniServerModule m(home.path());
    m.UniGUIServerModuleCreate();
    EXPECT_EQ(m.Port(), 9001);
    EXPECT_EQ(ini.readString("Port", "HTTP"), "9001");
}

TEST(TUniServerModule, ValueThatIsNoPortIsRefused)
{
    const char* bad[] = {"abc", "0", "65536", "-1", "80x", "", "123456", "8 093"};
    for (const char* v : bad) {
        SCOPED_TRACE(v);
        testenv::TempDir home("qmsrv");
        platform::ini::IniFile ini(home / "Quarrimel.ini");
        ini.writeString("Port", "HTTP", v);
        TUniServerModule m(home.path());
        try {
            m.UniGUIServerModuleCreate();
            ADD_FAILURE() << "accepted";
        } catch (const TPortError& e) {
            EXPECT_NE(std::string(e.what()).find("[Port]"), std::string::npos);
        }
        EXPECT_EQ(ini.readString("Port", "HTTP"), std::string(v)); // left for the user to fix
    }
    EXPECT_EQ(TUniServerModule::ParsePort("65535"), 65535);
    EXPECT_EQ(TUniServerModule::ParsePort("1"), 1);
}
