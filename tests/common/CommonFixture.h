#pragma once
// A session with its module (a user logged in unless userId is 0) and a main page whose one button
// runs what the test asks, inside an event (so Session::current() and the dialogs work), driven
// headless.
#include "common/SessionFactory.h"
#include "common/TDataFrTools.h"
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/Form.h"
#include "platform/web/Label.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "session/SessionContext.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace commontest {

using namespace platform::web;
using platform::web::testing::HeadlessDriver;

class TestMainForm : public Form {
public:
    TestMainForm(Session& s, std::function<void(TestMainForm&)>& action)
        : Form(s, "MainForm"), action_(action)
    {
        setPosition(FormPosition::Full);
        lblResult = new Label(this, "lblResult");
        btnGo = new Button(this, "btnGo", Text("Go"));
        btnGo->onClick = [this] {
            if (action_)
                action_(*this);
        };
    }
    void result(const std::string& text) { lblResult->setCaption(Text(text)); }
    Label* lblResult;
    Button* btnGo;

private:
    std::function<void(TestMainForm&)>& action_;
};

// The application and its session factory; tests take it in through CommonTest or beside
// a database fixture.
class CommonHarness {
public:
    void start()
    {
        std::filesystem::create_directories(home.path() / "files");
        ApplicationOptions o;
        o.home = home.path();
        app = std::make_unique<Application>(o);
        app->setLogger([this](const std::string& line) { appLog.push_back(line); });
        app->setSessionFactory([this](Session& s) {
            SessionContext& m = sessiontest::makeSessionContext(s);
            if (!m.ReportModule)
                m.ReportModule = std::make_shared<TDataFrTools>(m);
            m.LangRTL = arabic;
            s.setArabic(arabic);
            m.LoginUserInfo.User_id = userId;
            auto* f = s.create<TestMainForm>(action);
            s.setMainForm(f);
            f->show();
        });
    }

    std::unique_ptr<HeadlessDriver> open()
    {
        auto d = std::make_unique<HeadlessDriver>(*app);
        d->open();
        return d;
    }

    // Runs f inside an event of the driver's session.
    void run(HeadlessDriver& d, std::function<void(TestMainForm&)> f)
    {
        action = std::move(f);
        d.click("MainForm.btnGo");
        action = nullptr;
    }

    bool arabic = false;
    int userId = 1; // 0: nobody logged in
    std::vector<std::string> appLog; // the application's log lines
    testenv::TempDir home{"qmcommon"};
    std::unique_ptr<Application> app;
    std::function<void(TestMainForm&)> action;
};

class CommonTest : public ::testing::Test, public CommonHarness {
protected:
    void SetUp() override { start(); }
};

} // namespace commontest
