// Inbox rows and their e-mail on both engines, through an SMTP sink: the recipients of a
// notification, the address rule, a refused recipient beside an accepted one, mail switched
// off, and the mail sender screen (its list, "Send Email", automatic mode, the right).
#include "InboxFixture.h"

#include "common/ProcRegistry.h"
#include "common/TMailSender.h"
#include "common/WorkflowInbox.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Grid.h"

#include <gmock/gmock.h>

using namespace inboxtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class WorkflowInboxTest : public InboxFixture {
protected:
    // InboxId -> (To_User_ID, EmailSent), in key order.
    std::vector<std::tuple<int, int, int>> rows()
    {
        std::vector<std::tuple<int, int, int>> out;
        const auto r = conn().query(
            "select InboxId, To_User_ID, EmailSent from WorkflowInbox order by InboxId");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.emplace_back(r.value(i, 0).toInt(), r.value(i, 1).toInt(), r.value(i, 2).toInt());
        return out;
    }
};

using Row = std::tuple<int, int, int>;

} // namespace

TEST_P(WorkflowInboxTest, NotificationWritesARowPerRecipientAndMailsThoseWithAnAddress)
{
    testmail::SmtpSink sink;
    mailTo(*d, sink.port());
    bool result = false;
    run(*d, [&](TestMainForm&) { result = NotifyUsersOfAction(7); });
    EXPECT_TRUE(result);

    // ",2,,3, 0,x,4": empty entries, 0 and "x" write nothing.
    EXPECT_THAT(rows(), ElementsAre(Row{1, 2, 1}, Row{2, 3, 1}, Row{3, 4, 0}));
    const auto r = conn().query("select Action_Notify_ID, From_User_ID, flow_ID, StateID, Doc_Id, "
                                "Folder_id, Dept_id, Emp_id, Treatment_id, IssueDate, Seen, "
                                "InboxIgnore from WorkflowInbox where InboxId = 1");
    EXPECT_EQ(r.value(0, 0).toInt(), 7);
    EXPECT_EQ(r.value(0, 1).toInt(), 1);
    for (int c = 2; c <= 5; ++c)
        EXPECT_EQ(r.value(0, c).toInt(), 0) << c;
    EXPECT_EQ(r.value(0, 6).toCurrency().toString(), "5");
    EXPECT_EQ(r.value(0, 7).toCurrency().toString(), "50");
    EXPECT_EQ(r.value(0, 8).toCurrency().toString(), "0");
    EXPECT_GT(r.value(0, 9).toInt(), 20200101);
    EXPECT_EQ(r.value(0, 10).toInt(), 0);
    EXPECT_EQ(r.value(0, 11).toInt(), 0);

    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 2u);
    // The user's own address (trimmed), then the employee's; copies from "," and ";" lists.
    EXPECT_THAT(messages[0].recipients, ElementsAre("ali@example.test", "cc1@example.test",
                                                    "cc2@example.test", "bcc@example.test"));
    EXPECT_EQ(messages[1].recipients.front(), "huda@staff.example.test");
    for (const auto& m : messages) {
        EXPECT_EQ(m.mailFrom, "archive@example.test");
        EXPECT_EQ(header(m.data, "Subject"), kSubject);
        EXPECT_EQ(body(m.data), kBody);
        EXPECT_THAT(header(m.data, "Cc"), HasSubstr("cc2@example.test"));
        EXPECT_EQ(header(m.data, "Bcc"), "") << "blind copies stay out of the headers";
    }
    EXPECT_THAT(logText(*d), HasSubstr("inbox row 3 not sent: the recipient has no e-mail"));
    EXPECT_THAT(logText(*d), HasSubstr("\"x\" is not a user id"));
}

TEST_P(WorkflowInboxTest, ARefusedRecipientStaysUnsentAndTheNextOneIsSent)
{
    testmail::SinkOptions o;
    o.refuse = {"refused@example.test"};
    testmail::SmtpSink sink(o);
    mailTo(*d, sink.port());
    conn().execute("update Notification set Notify_UserIds = '5,2' where Notify_ID = 7");
    run(*d, [&](TestMainForm&) { NotifyUsersOfAction(7); });

    EXPECT_THAT(rows(), ElementsAre(Row{1, 5, 0}, Row{2, 2, 1}));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].recipients.front(), "ali@example.test");
    const std::string log = logText(*d);
    EXPECT_THAT(log, HasSubstr("inbox row 1 to refused@example.test not sent"));
}

TEST_P(WorkflowInboxTest, AServerThatCannotBeReachedLeavesEveryRowUnsent)
{
    int port = 0;
    {
        testmail::SmtpSink gone;
        port = gone.port();
    }
    mailTo(*d, port);
    run(*d, [&](TestMainForm&) { NotifyUsersOfAction(7); });
    EXPECT_THAT(rows(), ElementsAre(Row{1, 2, 0}, Row{2, 3, 0}, Row{3, 4, 0}));
    EXPECT_THAT(logText(*d), HasSubstr("inbox row 2 to huda@staff.example.test not sent"));
}

TEST_P(WorkflowInboxTest, MailSwitchedOffWritesRowsOnly)
{
    testmail::SmtpSink sink;
    mailTo(*d, sink.port());
    run(*d, [&](TestMainForm&) {
        CurrentSession().AppSettings.AllowMailSender = false;
        AddWorkflowInbox(2, 7);
        AddWorkflowInbox(0, 7); // nobody
    });
    EXPECT_THAT(rows(), ElementsAre(Row{1, 2, 0}));
    EXPECT_TRUE(sink.sessions().empty());
}

TEST_P(WorkflowInboxTest, UserAddressComesFromTheUserThenHisEmployee)
{
    conn().execute("insert into secUsers (User_id, Parent_id, User_name, Email, Emp_Id) values "
                   "(6, 10, 'nada', null, 999)");
    const std::pair<int, std::string> cases[] = {
        {2, "ali@example.test"},        // own, trimmed
        {3, "huda@staff.example.test"}, // blank own: the employee's
        {4, ""},                        // "0" own, "0" employee's
        {6, ""},                        // null own, employee missing
        {99, ""},                       // no such user
    };
    for (const auto& [user, address] : cases) {
        std::string got = "?";
        run(*d, [&, user = user](TestMainForm&) { got = GetUserEmail(user); });
        EXPECT_EQ(got, address) << user;
    }
}

TEST_P(WorkflowInboxTest, MailSenderListsUnsentRowsAndSendsOnRequest)
{
    testmail::SinkOptions o;
    o.refuse = {"refused@example.test"};
    testmail::SmtpSink sink(o);
    mailTo(*d, sink.port());
    run(*d, [&](TestMainForm&) {
        CurrentSession().AppSettings.AllowMailSender = false;
        NotifyUsersOfAction(7);  // rows 1..3 for users 2, 3, 4
        AddWorkflowInbox(42, 7); // a user that does not exist
        AddWorkflowInbox(2, 8);  // a notification that does not exist
        AddWorkflowInbox(5, 7);  // an address the server refuses
    });
    conn().execute("update WorkflowInbox set EmailSent = 1 where InboxId = 2");

    run(*d, [](TestMainForm&) { CallProc("mailsenderman"); });
    ASSERT_EQ(d->topForm(), "MailSender");
    EXPECT_EQ(d->gridTotal("MailSender.G"), 5) << "rows with missing users still show";
    const auto shown = d->gridRows("MailSender.G", 0, 5);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0][0], kBody);
    EXPECT_EQ(shown[0][1], "ali@example.test");
    EXPECT_EQ(shown[0][2], "1");
    EXPECT_EQ(shown[0][16], kSubject);
    EXPECT_EQ(shown[0][21], "ali");
    EXPECT_EQ(shown[0][22], "O");
    EXPECT_EQ(shown[1][1], "") << "user 4 has no address";
    EXPECT_EQ(shown[2][2], "4");
    EXPECT_EQ(shown[2][21], "");

    const auto press = [&] {
        d->click("MailSender.btnSendMail");
        std::vector<std::string> boxes;
        while (d->hasDialog()) {
            boxes.push_back(d->dialog().text);
            d->answer(1);
        }
        return boxes;
    };
    // Every press tells what became of the message, and the list shows what is still unsent.
    d->selectRow("MailSender.G", 1);
    EXPECT_THAT(press(), ElementsAre("The recipient has no e-mail address; nothing was sent."));
    EXPECT_TRUE(sink.sessions().empty());
    EXPECT_EQ(d->gridTotal("MailSender.G"), 5);

    d->selectRow("MailSender.G", 0);
    EXPECT_THAT(press(), ElementsAre("The e-mail to ali@example.test was sent."));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(header(sink.messages()[0].data, "Subject"), kSubject);
    EXPECT_EQ(count("select EmailSent from WorkflowInbox where InboxId = 1"), 1);
    EXPECT_EQ(d->gridTotal("MailSender.G"), 4) << "the sent row left the list";
    // A second press (a double click) sends neither that row again nor the one now in its place.
    EXPECT_THAT(press(), ElementsAre("Choose the message to send first."));
    EXPECT_EQ(sink.messages().size(), 1u);

    // A row another session sent meanwhile is not sent again: rows 3, 4, 5 and 6 are listed.
    conn().execute("update WorkflowInbox set EmailSent = 1 where InboxId = 5");
    d->selectRow("MailSender.G", 2);
    EXPECT_THAT(press(), ElementsAre("This message was sent before; it was not sent again."));
    EXPECT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(d->gridTotal("MailSender.G"), 3);

    // Refused by the server: said so, and the row stays to be sent later.
    d->selectRow("MailSender.G", 2);
    EXPECT_THAT(press(), ElementsAre("The e-mail to refused@example.test could not be sent. The "
                                     "details are in the application log."));
    EXPECT_EQ(count("select EmailSent from WorkflowInbox where InboxId = 6"), 0);
    EXPECT_EQ(d->gridTotal("MailSender.G"), 3);
    EXPECT_THAT(logText(*d), HasSubstr("inbox row 6 to refused@example.test not sent"));

    // Asked again while open: the same screen comes to the front.
    run(*d, [](TestMainForm&) { ShowMailSender(); });
    EXPECT_EQ(d->shownForms().size(), 2u);
    d->click("MailSender.btn_Cancel");
    EXPECT_EQ(d->topForm(), "MainForm");
}

TEST_P(WorkflowInboxTest, AutomaticSendingSendsEveryRowWithAnAddress)
{
    testmail::SinkOptions o;
    o.refuse = {"refused@example.test"};
    testmail::SmtpSink sink(o);
    mailTo(*d, sink.port());
    conn().execute("update Notification set Notify_UserIds = '2,5,4,3' where Notify_ID = 7");
    run(*d, [&](TestMainForm&) {
        CurrentSession().AppSettings.AllowMailSender = false;
        NotifyUsersOfAction(7);
        CurrentSession().AppSettings.AllowMailSender = true;
    });
    int sent = -1;
    run(*d, [&](TestMainForm&) { sent = AutoSendMail(); });
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(d->topForm(), "MainForm") << "automatic mode shows nothing";
    EXPECT_THAT(rows(), ElementsAre(Row{1, 2, 1}, Row{2, 5, 0}, Row{3, 4, 0}, Row{4, 3, 1}));

    // Nothing left with an address: a second run sends nothing.
    run(*d, [&](TestMainForm&) { sent = AutoSendMail(); });
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(sink.messages().size(), 2u);
}

TEST_P(WorkflowInboxTest, WithoutTheRightOrALoginNothingOpensOrSends)
{
    testmail::SmtpSink sink;
    mailTo(*d, sink.port());
    run(*d, [&](TestMainForm&) {
        CurrentSession().AppSettings.AllowMailSender = false;
        AddWorkflowInbox(2, 7);
        TzSecUsersFormPreviliges right;
        right.ScreenKey = "Mail_Sender";
        right.CanOperate = false;
        CurrentSession().ScreenRights = {right};
        EXPECT_EQ(AutoSendMail(), 0);
        ShowMailSender();
    });
    EXPECT_EQ(d->topForm(), "MainForm");

    run(*d, [&](TestMainForm&) {
        CurrentSession().ScreenRights.clear();
        CurrentSession().LoginUserInfo.User_id = 0;
        EXPECT_EQ(AutoSendMail(), 0);
        ShowMailSender();
    });
    EXPECT_EQ(d->topForm(), "MainForm");
    EXPECT_TRUE(sink.sessions().empty());
    EXPECT_EQ(count("select EmailSent from WorkflowInbox where InboxId = 1"), 0);
}

QM_DB_TEST_SUITE(WorkflowInboxTest);
