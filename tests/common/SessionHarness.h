#pragma once
// A program folder, an application whose sessions get a session context (common/SessionFactory.h)
// with its report module, and a headless browser. run() executes code inside a session event (a click on a test button), where
// CurrentSession(), the boxes and the silent abort behave as in a screen's handler.
#include "common/SessionConnection.h"
#include "common/SessionFactory.h"
#include "common/TDataFrTools.h"
#include "platform/db/Connection.h"
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "session/SessionContext.h"
#include "support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

class SessionHarness {
public:
    explicit SessionHarness(std::string clientAddress = "127.0.0.1",
                            std::function<void(const std::filesystem::path&)> prepareHome = {})
    {
        std::filesystem::create_directories(home.path() / "files");
        if (prepareHome)
            prepareHome(home.path());
        platform::web::ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<platform::web::Application>(o);
        app->setLogger([this](const std::string& line) { appLog.push_back(line); });
        app->setSessionFactory([this](platform::web::Session& s) {
            module = &makeSessionContext(s);
            if (!module->ReportModule)
                module->ReportModule = std::make_shared<TDataFrTools>(*module);
            auto* f = s.create<platform::web::Form>("TestForm");
            auto* b = new platform::web::Button(f, "btnRun", platform::web::Text("run"));
            b->onClick = [this] {
                if (pending)
                    pending();
            };
            s.setMainForm(f);
            f->show();
        });
        driver = std::make_unique<platform::web::testing::HeadlessDriver>(*app,
                                                                          std::move(clientAddress));
        driver->open();
    }

    // Runs f as a session event; what it leaves behind (boxes, aborts) is seen by the driver.
    void run(std::function<void()> f)
    {
        pending = std::move(f);
        driver->click("TestForm.btnRun");
        pending = nullptr;
    }

    // Opens the session connection on the given database.
    void connect(const platform::db::ConnectionParams& params)
    {
        run([&] {
            CurrentSession().Conn.setParams(params);
            CurrentSession().Conn.open();
        });
    }

    // The texts of the boxes shown, oldest first; answering each with OK.
    std::vector<std::string> takeDialogs()
    {
        std::vector<std::string> texts;
        while (driver->hasDialog()) {
            texts.push_back(driver->dialog().text);
            driver->answer(
                driver->dialog().buttons.empty() ? 1 : driver->dialog().buttons.front().first);
        }
        return texts;
    }

    std::string logFileText() const
    {
        std::ifstream in(module->DataFolder + "Velmora.LOG", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testenv::TempDir home{"qmsession"};
    std::unique_ptr<platform::web::Application> app;
    std::unique_ptr<platform::web::testing::HeadlessDriver> driver;
    SessionContext* module = nullptr;
    std::vector<std::string> appLog;

private:
    std::function<void()> pending;
};

} // namespace sessiontest
