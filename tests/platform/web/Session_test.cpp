// Session life: tokens, event order, time-out, restart, renewed ids, freeing what it owns.
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/Label.h"

#include <boost/json.hpp>

#include <atomic>
#include <thread>

using namespace webtest;

namespace {

// Incremented in constructors and decremented in destructors, so tests can check that ending a
// session destroys both its form and its module.
std::atomic<int> liveForms{0};
std::atomic<int> liveModules{0};

struct CountingModule : SessionModule {
    CountingModule() { ++liveModules; }
    ~CountingModule() override { --liveModules; }
    int clicks = 0;
};

class PageForm : public Form {
public:
    explicit PageForm(Session& s) : Form(s, "PageForm")
    {
        ++liveForms;
        lblCount = new Label(this, "lblCount");
        btnCount = new Button(this, "btnCount", "Count");
        btnCount->onClick = [this] {
            // The count lives in the session's module, not in a global, so every session counts on
            // its own.
            auto& m = session().moduleAs<CountingModule>();
            lblCount->setCaption(std::to_string(++m.clicks));
        };
        btnLogOff = new Button(this, "btnLogOff", "Log off");
        btnLogOff->onClick = [this] { session().restart(); };
        btnLogin = new Button(this, "btnLogin", "Log in");
        // renewId gives the session a new id; LoginRenewsTheSessionId shows that the old id then
        // gets 410.
        btnLogin->onClick = [this] { session().renewId(); };
        btnClient = new Button(this, "btnClient", "Client");
        btnClient->onClick = [this] { lblCount->setCaption(session().clientAddress()); };
    }
    ~PageForm() override { --liveForms; }
    Label* lblCount;
    Button *btnCount, *btnLogOff, *btnLogin, *btnClient;
};

} // namespace

class SessionTest : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // The module is set before the form is made, because the form's click handler looks it up
        // through moduleAs.
        build = [](Session& s) {
            s.setModule(std::make_unique<CountingModule>());
            auto* f = s.create<PageForm>();
            s.setMainForm(f);
            f->show();
        };
    }
};

TEST_F(SessionTest, SessionsAreSeparate)
{
    auto a = open("10.0.0.1");
    auto b = open("10.0.0.2");
    EXPECT_NE(a->sessionId(), b->sessionId());
    // 32 characters for 128 bits means 4 bits per character.
    EXPECT_EQ(a->sessionId().size(), 32u); // 128 bits
    a->click("PageForm.btnCount");
    a->click("PageForm.btnCount");
    b->click("PageForm.btnCount");
    EXPECT_EQ(a->text("PageForm.lblCount"), "2");
    EXPECT_EQ(b->text("PageForm.lblCount"), "1");
    b->click("PageForm.btnClient");
    EXPECT_EQ(b->text("PageForm.lblCount"), "10.0.0.2");
    EXPECT_EQ(app->sessionCount(), 2u);
}

TEST_F(SessionTest, WrongTokenIsRefused)
{
    auto a = open();
    auto b = open();
    // The click gets 403 and the label stays empty, so the handler never ran.
    a->setToken(b->token()); // another session's token with this session's cookie
    a->click("PageForm.btnCount");
    EXPECT_EQ(a->lastStatus(), 403);
    EXPECT_EQ(a->text("PageForm.lblCount"), "");
}

TEST_F(SessionTest, EventsInSequence)
{
    auto d = open();
    d->click("PageForm.btnCount");
    auto answer = d->lastBody();
    // The page retries the same event (lost answer): the same answer, no second click.
    d->setSeq(d->seq() - 1);
    d->click("PageForm.btnCount");
    EXPECT_EQ(d->lastBody(), answer);
    d->click("PageForm.btnCount");
    EXPECT_EQ(d->text("PageForm.lblCount"), "2");
    // seq 0 is older than the last seq handled, so the click gets 409.
    d->setSeq(0); // an old event
    d->click("PageForm.btnCount");
    EXPECT_EQ(d->lastStatus(), 409);
    d->setSeq(2);
    // An unknown control id with a valid seq gets 200 and no operations.
    d->send("c999", "click"); // a control that went away meanwhile: nothing happens
    EXPECT_EQ(d->lastStatus(), 200);
    EXPECT_TRUE(d->lastOps().empty());
}

TEST_F(SessionTest, OvertakingEventWaitsForItsPredecessor)
{
    auto d = open();
    const auto id = d->idOf("PageForm.btnCount");
    auto body = [&](int seq) {
        return boost::json::serialize(boost::json::object{
            {"token", d->token()}, {"seq", seq}, {"id", id}, {"type", "click"}});
    };
    std::string second;
    // The seq 2 event is sent first from another thread and seq 1 follows 50 ms later. The replies
    // hold "1" and "2" respectively, so seq 2 waited until seq 1 had run.
    std::thread later([&] {
        Request r{d->sessionId(), "127.0.0.1", body(2)};
        second = app->event(r).body;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Request r{d->sessionId(), "127.0.0.1", body(1)};
    auto first = app->event(r).body;
    later.join();
    EXPECT_NE(first.find("\"1\""), std::string::npos);
    EXPECT_NE(second.find("\"2\""), std::string::npos);
}

TEST_F(SessionTest, TimeOutEndsTheSessionAndFreesIt)
{
    {
        auto d = open();
        EXPECT_EQ(liveForms, 1);
        // The timeout is 600000 ms. The click resets the idle time, so 599000 ms later nothing is
        // swept; 2000 ms more makes 601000 ms and the session is swept.
        now += std::chrono::milliseconds(599000);
        d->click("PageForm.btnCount"); // an event keeps it alive
        now += std::chrono::milliseconds(599000);
        EXPECT_EQ(app->sweep(), 0u);
        now += std::chrono::milliseconds(2000);
        EXPECT_EQ(app->sweep(), 1u);
        EXPECT_EQ(liveForms, 0);
        EXPECT_EQ(liveModules, 0);
        d->click("PageForm.btnCount");
        EXPECT_EQ(d->lastStatus(), 410);
        // The 410 body is JSON with reason "timeout" and a non-empty text for the page.
        auto reply = boost::json::parse(d->lastBody()).as_object();
        EXPECT_EQ(reply.at("reason"), "timeout");
        EXPECT_FALSE(reply.at("text").as_string().empty());
        d->reopen(); // the page starts a new session
        d->click("PageForm.btnCount");
        EXPECT_EQ(d->text("PageForm.lblCount"), "1");
    }
    // The reopened session is still alive; endAll ends it, so its form is freed too.
    app->endAll();
    EXPECT_EQ(liveForms, 0);
}

TEST_F(SessionTest, RestartEndsThisSessionAndReloads)
{
    auto d = open();
    const auto oldSid = d->sessionId();
    d->click("PageForm.btnLogOff");
    EXPECT_TRUE(d->reloadRequested());
    // restart frees the form at once, inside the click that called it.
    EXPECT_EQ(liveForms, 0);
    d->click("PageForm.btnCount");
    EXPECT_EQ(d->lastStatus(), 410);
    d->reopen();
    EXPECT_NE(d->sessionId(), oldSid);
    EXPECT_EQ(liveForms, 1);
}

TEST_F(SessionTest, StartWithAnOldCookieEndsThatSession)
{
    auto d = open();
    d->click("PageForm.btnCount");
    // reopen ends the old session, so the count stays at one session and one form.
    d->reopen(); // page reload: the old cookie goes with /api/start
    EXPECT_EQ(app->sessionCount(), 1u);
    EXPECT_EQ(liveForms, 1);
}

TEST_F(SessionTest, LoginRenewsTheSessionId)
{
    auto d = open();
    const auto oldSid = d->sessionId();
    d->click("PageForm.btnLogin");
    EXPECT_NE(d->sessionId(), oldSid);
    d->click("PageForm.btnCount");
    EXPECT_EQ(d->lastStatus(), 200);
    EXPECT_EQ(d->text("PageForm.lblCount"), "1");
    d->setSessionId(oldSid); // the old id is no longer a key
    d->click("PageForm.btnCount");
    EXPECT_EQ(d->lastStatus(), 410);
}

TEST_F(SessionTest, SessionsRunInParallel)
{
    // Eight sessions are clicked 50 times each, each on its own thread. Every label must read
    // "50", so no click is lost and no count leaks into another session.
    constexpr int kSessions = 8, kClicks = 50;
    std::vector<std::unique_ptr<HeadlessDriver>> drivers;
    for (int i = 0; i < kSessions; ++i)
        drivers.push_back(open());
    std::vector<std::thread> threads;
    for (auto& d : drivers)
        threads.emplace_back([&d] {
            for (int i = 0; i < kClicks; ++i)
                d->click("PageForm.btnCount");
        });
    for (auto& t : threads)
        t.join();
    for (auto& d : drivers)
        EXPECT_EQ(d->text("PageForm.lblCount"), std::to_string(kClicks));
}
