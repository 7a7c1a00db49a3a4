#pragma once
// An application with a fake clock, a log and a main form chosen per test, driven headless.
#include "platform/web/Application.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace webtest {

using namespace platform::web;
using platform::web::testing::HeadlessDriver;

class WebTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApplicationOptions o;
        o.home = home.path();
        o.sessionTimeout = std::chrono::milliseconds(600000);
        o.clock = [this] { return now; };
        adjust(o);
        app = std::make_unique<Application>(o);
        app->setLogger([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        app->setSessionFactory([this](Session& s) {
            if (build)
                build(s);
        });
    }

    // Options of a fixture's own (limits and the like).
    virtual void adjust(ApplicationOptions&) {}

    // A driver with an open session whose main form build() made.
    std::unique_ptr<HeadlessDriver> open(std::string client = "127.0.0.1")
    {
        auto d = std::make_unique<HeadlessDriver>(*app, std::move(client));
        d->open();
        return d;
    }

    template <class F> void mainForm()
    {
        build = [](Session& s) {
            auto* f = s.create<F>();
            s.setMainForm(f);
            f->show();
        };
    }

    testenv::TempDir home{"qmweb"};
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    std::unique_ptr<Application> app;
    std::function<void(Session&)> build;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace webtest
