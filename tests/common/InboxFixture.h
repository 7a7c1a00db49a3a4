#pragma once
// A database with the system's schema on each engine, a session connected to it with user 1
// (group 10, department 5, employee 50) logged in, a few users with and without addresses,
// and an SMTP sink the session's mail settings point at. Helpers read the messages back.
#include "CommonFixture.h"

#include "common/SessionConnection.h"
#include "platform/mail/SmtpSink.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace inboxtest {

using commontest::TestMainForm;
using platform::web::testing::HeadlessDriver;

inline const std::string kSubject = "تنبيه: معاملة رقم ٧ بانتظارك";
inline const std::string kBody = "السلام عليكم،\nوصلت معاملة جديدة.\nRegards";

class InboxFixture : public testenv::DbTest, public commontest::CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema::SchemaInstaller::create(conn());
        // 1: the sender; 2: own address; 3: address through the employee; 4: none ("0" own,
        // employee without one); 5: address refused by the server.
        conn().execute("insert into secUsers (User_id, Parent_id, User_name, Email, Emp_Id) "
                       "values (1, 10, 'admin', 'admin@example.test', 50), "
                       "(2, 10, 'ali', ' ali@example.test ', 0), "
                       "(3, 10, 'huda', '', 60), (4, 10, 'omar', '0', 70), "
                       "(5, 10, 'zaid', 'refused@example.test', 0)");
        conn().execute("insert into Employees (Emp_id, Dept_ID, Name_e, Email) values "
                       "(50, 5, 'Admin', 'boss@example.test'), (60, 5, 'Huda', "
                       "'huda@staff.example.test'), (70, 5, 'Omar', '0')");
        conn().execute("insert into Notification (Notify_ID, Notify_UserIds, Notify_Subject, "
                       "Notify_Message) values (7, ?, ?, ?)",
                       {std::string(",2,,3, 0,x,4"), kSubject, kBody});
        start();
        d = open();
        connectSession(*d);
    }

    void connectSession(HeadlessDriver& driver)
    {
        run(driver, [this](TestMainForm&) {
            SessionContext& m = CurrentSession();
            m.Conn.setParams(database().params());
            m.Conn.open();
            m.LoginUserInfo.Parent_ID = 10;
            m.LoginUserInfo.Dept_ID = 5;
            m.LoginUserInfo.Emp_Id = 50;
        });
    }

    // The session's mail settings aimed at port, mail switched on.
    void mailTo(HeadlessDriver& driver, int port)
    {
        run(driver, [port](TestMainForm&) {
            TMail& mail = CurrentSession().AppSettings.Mail;
            mail.Host = "127.0.0.1";
            mail.Port = port;
            mail.SenderAdress = "archive@example.test";
            mail.SenderPassword = "0";
            mail.CC = "cc1@example.test; cc2@example.test";
            mail.BCC = "bcc@example.test";
            CurrentSession().AppSettings.AllowMailSender = true;
        });
    }

    std::string logText(HeadlessDriver& driver)
    {
        std::string file;
        run(driver, [&](TestMainForm&) { file = CurrentSession().DataFolder + "Velmora.LOG"; });
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::int64_t count(const std::string& sql) { return conn().scalar(sql).toInt64(); }

    std::unique_ptr<HeadlessDriver> d;
};

// --- Reading a received message --------------------------------------------------------------

// The unfolded value of a header, its "=?UTF-8?B?...?=" words decoded.
inline std::string header(const std::string& data, const std::string& name)
{
    const std::string head = data.substr(0, data.find("\r\n\r\n"));
    std::string value;
    bool in = false;
    std::size_t pos = 0;
    while (pos < head.size()) {
        auto eol = head.find("\r\n", pos);
        if (eol == std::string::npos)
            eol = head.size();
        const std::string line = head.substr(pos, eol - pos);
        pos = eol + 2;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (in)
                value += line;
            continue;
        }
        if (in)
            break;
        if (line.size() > name.size() && line.compare(0, name.size() + 1, name + ":") == 0) {
            in = true;
            value = line.substr(name.size() + 1);
        }
    }
    std::string out;
    for (std::size_t p = 0; p < value.size();) {
        const auto w = value.find("=?UTF-8?B?", p);
        if (w == std::string::npos) {
            out += value.substr(p);
            break;
        }
        std::string between = value.substr(p, w - p);
        if (between.find_first_not_of(" \t") != std::string::npos)
            out += between;
        const auto e = value.find("?=", w + 10);
        out += testmail::unbase64(value.substr(w + 10, e - w - 10));
        p = e + 2;
    }
    const auto b = out.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b);
}

// The quoted-printable body with its line breaks as "\n".
inline std::string body(const std::string& data)
{
    const std::string qp = data.substr(data.find("\r\n\r\n") + 4);
    std::string out;
    for (std::size_t i = 0; i < qp.size(); ++i) {
        if (qp[i] == '=' && i + 2 < qp.size() && qp[i + 1] == '\r' && qp[i + 2] == '\n') {
            i += 2;
        } else if (qp[i] == '=' && i + 2 < qp.size()) {
            out += static_cast<char>(std::stoi(qp.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (qp[i] == '\r') {
            continue;
        } else {
            out += qp[i];
        }
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace inboxtest
