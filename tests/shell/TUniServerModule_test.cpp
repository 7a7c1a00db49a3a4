// The server module's port: default, written back, kept, refused when it is no port number;
// the store recovery on a database's first use.
#include "platform/ini/IniFile.h"
#include "domain/documents/DocStoreFixture.h"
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

TEST(TUniServerModule, ServerSettingsFromTheIni)
{
    testenv::TempDir home("qmsrv");
    {
        TUniServerModule m(home.path());
        // The defaults must hold without any ini file.
        m.UniGUIServerModuleCreate(); // defaults: every interface, no TLS, the usual caps
        const auto& s = m.Settings();
        EXPECT_EQ(s.address, "0.0.0.0");
        EXPECT_TRUE(s.hosts.empty());
        EXPECT_TRUE(s.tlsCertificate.empty());
        EXPECT_EQ(s.maxConnections, 4096u);
        EXPECT_EQ(s.maxAnonymousSessions, 500u);
        EXPECT_EQ(s.uploadBytes, 256ull << 20);
    }
    platform::ini::IniFile ini(home / "Quarrimel.ini");
    ini.writeString("Port", "Address", "::1");
    ini.writeString("Port", "Hosts", " archive.example.org , 10.0.0.5 ");
    ini.writeString("Port", "TrustedProxy", "127.0.0.1");
    ini.writeString("TLS", "Certificate", "tls/cert.pem");
    ini.writeString("TLS", "PrivateKey", "/etc/keys/key.pem");
    ini.writeString("Limits", "ConnectionsPerAddress", "0");
    ini.writeString("Limits", "AnonymousSessions", "20");
    // UploadMB is converted to bytes by shifting left 20, so 2048 becomes 2048 << 20.
    ini.writeString("Limits", "UploadMB", "2048");
    TUniServerModule m(home.path());
    m.UniGUIServerModuleCreate();
    const auto& s = m.Settings();
    EXPECT_EQ(s.address, "::1");
    // Hosts is split on commas with each name trimmed, and the relative certificate path is
    // resolved against the home folder while the absolute key path is kept. A per-address limit of
    // 0 is accepted.
    EXPECT_EQ(s.hosts, (std::vector<std::string>{"archive.example.org", "10.0.0.5"}));
    EXPECT_EQ(s.trustedProxy, "127.0.0.1");
    EXPECT_EQ(s.tlsCertificate, home.path() / "tls/cert.pem");
    EXPECT_EQ(s.tlsPrivateKey, std::filesystem::path("/etc/keys/key.pem"));
    EXPECT_EQ(s.maxConnectionsPerAddress, 0u);
    EXPECT_EQ(s.maxAnonymousSessions, 20u);
    EXPECT_EQ(s.uploadBytes, 2048ull << 20);

    struct Bad {
        const char *section, *key, *value;
    };
    // Each bad value gets a fresh folder and ini so that only that one key is wrong, and the error
    // text must name the key.
    for (auto& b : std::initializer_list<Bad>{{"Port", "Address", "localhost"},
                                              {"Port", "TrustedProxy", "10.0.0"},
                                              {"Limits", "Connections", "-1"},
                                              {"Limits", "RequestSeconds", "ten"}}) {
        SCOPED_TRACE(b.key);
        testenv::TempDir h("qmsrv");
        platform::ini::IniFile bad(h / "Quarrimel.ini");
        bad.writeString(b.section, b.key, b.value);
        TUniServerModule mm(h.path());
        try {
            mm.UniGUIServerModuleCreate();
            ADD_FAILURE() << "accepted";
        } catch (const TPortError& e) {
            EXPECT_NE(std::string(e.what()).find(b.key), std::string::npos) << e.what();
        }
    }
    testenv::TempDir h("qmsrv");
    platform::ini::IniFile half(h / "Quarrimel.ini");
    half.writeString("TLS", "Certificate", "cert.pem"); // a certificate without its key
    TUniServerModule mm(h.path());
    // A certificate given without a private key is refused as well.
    EXPECT_THROW(mm.UniGUIServerModuleCreate(), TPortError);
}

// The store recovery on a database's first use in the process: committed work finished,
// work that may still be going on left alone, and only once per database.
class StoreFirstUse : public storetest::StoreTest {};
using storetest::StoreSession;
// Runs StoreFirstUse on both engines.
QM_DB_TEST_SUITE(StoreFirstUse);

TEST_P(StoreFirstUse, RecoversOncePerDatabase)
{
    namespace fs = std::filesystem;
    int folder = newFolder(1, "F");
    const std::string dir = dirOf(folder);
    int a = insert(folder, "a.txt", "a"), b = insert(folder, "b.txt", "b");
    const std::string ma = docMap(a, 0), mb = docMap(b, 0);
    // Leaves a's stored file under its .tmp name, as if its final rename never happened. The other
    // .tmp has a fresh storage name and holds another session's write.
    fs::rename(dir + ma, dir + ma + ".tmp"); // committed, not renamed before a crash
    const std::string writing = NewStorageFileName() + ".tmp";
    storetest::writeAll(dir + writing, "another session is writing this");
    std::vector<std::string> log;
    auto rootFn = [&] { return root; };
    auto logFn = [&](const std::string& line) { log.push_back(line); };

    // One recovery pass restores a's name, leaves the other session's .tmp alone and logs a single
    // line counting one file.
    RecoverStoreOnFirstUse(*s->conn, rootFn, logFn);
    EXPECT_EQ(storetest::filesBelow(dir), (std::set<std::string>{ma, mb, writing}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("1 file"), std::string::npos) << log[0];

    fs::rename(dir + mb, dir + mb + ".tmp");
    StoreSession other(database().params(), root); // another session on the same database
    // A second session on the same database finds recovery already done, so mb's .tmp stays and
    // nothing new is logged.
    RecoverStoreOnFirstUse(*other.conn, rootFn, logFn);
    EXPECT_TRUE(fs::exists(dir + mb + ".tmp"));
    EXPECT_EQ(log.size(), 1u);
}
