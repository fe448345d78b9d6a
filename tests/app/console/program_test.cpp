#include <cstdio>
#include <cstdlib>

#include "app/console/session.h"
#include "app/console/switches.h"
#include "app/core/settings.h"
#include "app/demo/mailstore.h"
#include "app/demo/pop3service.h"
#include "corelib/base/files.h"
#include "corelib/net/sockets.h"
#include "tests/app/console/programrun.h"
#include "tests/servers/scriptedserver.h"
#include "tests/servers/tlsserver.h"

namespace {

constexpr bool ADDED = true;

/// A mailbox, and the switches that add it as an account.
struct ACCOUNT {
    explicit ACCOUNT(PROGRAMRUN& program, bool added = false) : Service(Store, "joe@example.org", "secret word") {
        EXPECT_TRUE(Service.Start());
        Deliver("first", "Ann <ann@example.org>");
        Add = "/ADD:pop3://joe%40example.org@127.0.0.1:" + std::to_string(Service.Port());
        WriteBytes(program.File("password"), "secret word\r\nnot this line\r\n");
        Password = "/PASSWORDFILE:" + Std(program.File("password"));
        if (added)
            program.Run({Add, Password}, EXIT_GOOD);
    }
    void Deliver(const std::string& subject, const std::string& from) {
        Store.Deliver("From: " + from + "\r\nSubject: " + subject + "\r\nMessage-Id: <" + std::to_string(++Count) +
                      "@test>\r\n\r\ntext\r\n");
    }

    DEMOSTORE Store;
    POP3SERVICE Service;
    std::string Add, Password;
    int Count = 0;
};

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != text.npos;
}

int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(Program, ShowsTheDemo) {
    PROGRAMRUN program;
    const auto first = program.Run({"/DEMO", "/ONCE", "/INBOX"}, EXIT_GOOD);
    EXPECT_EQ(first.Err, "");
    EXPECT_PRED2(Contains, first.Out, "Demo (POP3): 49 mails (38 new)");
    EXPECT_PRED2(Contains, first.Out, "    Ines Duarte: Umbrella found! (324 B)");
    EXPECT_TRUE(Contains(first.Out,
                         "    J\xc3\xbcrgen Wei\xc3\x9f: Re:\xc2\xa0R\xc3\xbc"
                         "ckfrage zum Angebot\n"))
        << "its service tells no sizes: " << first.Out;
    for (const char* line : {"Ольга Ветрова: Билеты в театр", "佐藤花子: 京都の写真を送ります",
                             "李明: 周末一起喝茶吗？", "Νίκος Παππάς: Καλοκαίρι στη Νάξο", "דנה לוי: המתכון שביקשת",
                             "Café Kranich: Frühlingsfest im Café Größenwahn",
                             "Okafor, Tom (mountain guides' office): Route description for Sunday, with the detour"})
        EXPECT_TRUE(Contains(first.Out, std::string("    ") + line)) << first.Out;
    EXPECT_FALSE(Contains(first.Out, "    Best Meds Direct")) << "spam is no news";
    EXPECT_PRED2(Contains, first.Out, "... and 18 more");
    EXPECT_PRED2(Contains, first.Out, " *J\xc3\xbcrgen Wei\xc3\x9f");
    // Nothing of the progress of a check where there is no terminal.
    EXPECT_FALSE(Contains(first.Out, "Reading")) << first.Out;
    // Its spam is marked, and only that; the report of a mail is there for whoever asks.
    EXPECT_PRED2(Contains, first.Out, " !*Best Meds Direct");
    EXPECT_PRED2(Contains, first.Out, "  *Bike Works");
    EXPECT_PRED2(Contains, first.Out, "\n  * unread, or not told by the server\n  ! spam: 100 points and more\n");
    // The numbers go on from one mailbox to the next.
    const std::string number = first.Out.substr(first.Out.rfind("  *Jürgen Weiß") - 2, 2);
    const auto mail = program.Run({"/DEMO", "/SHOW:" + number});
    EXPECT_PRED2(Contains, mail.Out, "\nJürgen Weiß -> ");
    // What was seen is known to the next run, though its server has another port.
    const auto second = program.Run({"-demo", "-once"}, EXIT_GOOD);
    EXPECT_PRED2(Contains, second.Out, "49 mails, nothing new");
    EXPECT_PRED2(Contains, second.Out, "Demo (IMAP): 17 mails (5 unread), nothing new");
    EXPECT_PRED2(Contains, second.Out, "Demo (web mail): 10 mails (4 unread), nothing new");
}

TEST(Program, ScoresAMailboxFile) {
    PROGRAMRUN program;
    const std::string mbox =
        "From x@y Thu Jan  1 00:00:00 1970\nFrom: a b <c@x.example>\nMessage-Id: <1@x>\n\nhello\n\n"
        "From x@y Thu Jan  1 00:00:00 1970\nFrom: a b <c@x.example>\nMessage-Id: <2@x>\n\ncasino casino\n";
    WriteBytes(program.File("mail.mbox"), mbox);
    const std::string score = "/SCORE:" + Std(program.File("mail.mbox"));
    // The first run makes the data files; from then on they are the user's.
    const auto first = program.Run({score}, EXIT_GOOD);
    EXPECT_EQ(CountLines(first.Out), 2) << first.Out;
    WriteBytes(program.DataDir() || "\\spamdef.dat", "B|100/5|casino\r\n");
    const auto run = program.Run({"-score:" + score.substr(7)});
    EXPECT_EQ(run.Out, "0\t10\t1\t0\t<1@x>\n210\t210\t6\t0\t<2@x>\n") << run.Err;
    const auto reasons = program.Run({score, "/REASONS"});
    EXPECT_PRED2(Contains, reasons.Out,
                 "<2@x>\nSpam report. \n\n     10 * Recipients (not addressed to you)\n"
                 "    100 ! Word 'casino'\n");
    for (const char* file : {"nothing", "."}) {
        const auto bad = program.Run({"/SCORE:" + Std(program.File(file))}, EXIT_NO_START);
        EXPECT_EQ(CountLines(bad.Err), 1) << bad.Err;
    }
    if (PROGRAMRUN::HasSignals()) {
        // Of a pipe that goes on it scores what came whole, until it is told to stop.
        const std::string pipe = FILES::NativePath(program.File("pipe").Text()).Text();
        ASSERT_EQ(std::system(("mkfifo \"" + pipe + "\"").c_str()), 0);
        std::FILE* writer = std::fopen(pipe.c_str(), "r+");
        ASSERT_NE(writer, nullptr);
        std::fwrite(mbox.data(), 1, mbox.size(), writer);
        std::fflush(writer);
        const auto stopped = program.RunUntil("<1@x>", "TERM", {"/SCORE:" + pipe});
        std::fclose(writer);
        EXPECT_EQ(stopped.Code, EXIT_CHECK_FAILED);
        EXPECT_EQ(stopped.Out, "0\t10\t1\t0\t<1@x>\n");
        EXPECT_EQ(stopped.Err, "");
    }
    // The setting that keeps the network out of it has not become the user's.
    EXPECT_TRUE(Contains(ReadBytes(program.DataDir() || "\\tarnwick.ini"), "SpamDoDomain=1\r\n"));
}

TEST(Program, LearnsFromMailboxFiles) {
    PROGRAMRUN program;
    for (const bool isSpam : {false, true}) {
        std::string mbox;
        for (int i = 0; i < 60; ++i)
            mbox += "From x@y Thu Jan  1 00:00:00 1970\nMessage-Id: <" + std::to_string(i) + (isSpam ? "@s" : "@g") +
                    ">\n\n" + (isSpam ? "pills without prescription" : "agenda of the committee") + "\n\n";
        WriteBytes(program.File(isSpam ? "spam" : "good"), mbox);
    }
    WriteBytes(program.File("one"), "Message-Id: <one>\n\nFrom here on, pills\n\nFrom there\n");
    const auto file = [&](const char* name) { return Std(program.File(name)); };
    const auto run =
        program.Run({"/LEARNGOOD:" + file("good"), "/LEARNSPAM:" + file("spam"), "/LEARNSPAM:" + file("one")});
    EXPECT_EQ(run.Code, EXIT_GOOD);
    EXPECT_PRED2(Contains, run.Out + run.Err, ": 60 / 60\n");
    EXPECT_PRED2(Contains, run.Out + run.Err, ": 1 / 1\n");
    EXPECT_PRED2(Contains, ReadBytes(program.DataDir() || "\\learned.dat"), "\r\nmails 60 61\r\n");
    const auto again = program.Run({"/LEARNSPAM:" + file("good")});
    EXPECT_PRED2(Contains, again.Out + again.Err, ": 60 / 60\n");
    EXPECT_PRED2(Contains, ReadBytes(program.DataDir() || "\\learned.dat"), "\r\nmails 0 121\r\n");
    (void)program.Run({"/LEARNGOOD:" + file("good")});
    const auto scored = program.Run({"/SCORE:" + file("spam"), "/REASONS"});
    EXPECT_PRED2(Contains, scored.Out, " Learned words (spam, ");
    WriteBytes(program.DataDir() || "\\learned.dat", "nonsense");
    const auto damaged = program.Run({"/SCORE:" + file("spam")});
    EXPECT_PRED2(Contains, damaged.Err, "learned.dat.bad");
    WriteBytes(program.DataDir() || "\\learned.dat", "Tarnwick learnt words, form 9\n");
    EXPECT_EQ(program.Run({"/LEARNGOOD:" + file("good")}, EXIT_NO_START).Code, EXIT_NO_START);
    WriteBytes(program.File("text"), "no mail at all\n");
    for (const char* bad : {"text", "nothing"})
        EXPECT_EQ(program.Run({"/LEARNGOOD:" + file(bad)}, EXIT_NO_START).Code, EXIT_NO_START);
}

TEST(Program, AddsAnAccountAndChecksIt) {
    PROGRAMRUN program;
    ACCOUNT account(program);
    const auto none = program.Run({"/ONCE"}, EXIT_NO_START);
    EXPECT_PRED2(Contains, none.Err, WithUsualForms("/ADD:imaps://"));

    const auto added = program.Run({account.Add, account.Password}, EXIT_GOOD);
    EXPECT_TRUE(added.Out.ends_with(
        "The account joe@example.org has been added.\nIts login works: 1 mail.\n" +
        WithUsualForms("Show the mails with: tarnwickc /ONCE /INBOX   Watch with: tarnwickc /CHECK\n")))
        << added.Out;
    EXPECT_FALSE(Contains(ReadBytes(program.DataDir() || "\\accounts.ini"), "secret word"));

    auto once = program.Run({"/ONCE"}, EXIT_GOOD);
    EXPECT_EQ(once.Out, "joe@example.org: 1 mail (1 new)\n    Ann: first (75 B)\n");
    once = program.Run({"/ONCE"});
    EXPECT_EQ(once.Out, "joe@example.org: 1 mail, nothing new\n");
    const auto shown = program.Run({"/SHOW:1"}, EXIT_GOOD);
    EXPECT_EQ(shown.Out, "\nAnn -> \nfirst\n\n\ntext\n");
    for (const char* number : {"0", "2", "x"}) {
        const auto unknown = program.Run({std::string("/SHOW:") + number}, EXIT_NO_START);
        EXPECT_EQ(unknown.Err, std::string("tarnwickc: there is no mail '") + number +
                                   WithUsualForms("'. /ONCE /INBOX shows them with their numbers.\n"));
    }

    // A sender and a subject that try to write to the terminal, and a listing that keeps them as they are.
    account.Deliver("\x1b[2Jcl\xfc\xc2\x9b", "\x1b]0;x\x07");
    once = program.Run({"/ONCE", "/LISTING"});
    EXPECT_PRED2(Contains, once.Out, "    ]0x: [2Jcl\xc3\xbc (64 B)\n");
    EXPECT_PRED2(Contains, once.Out, "\nSubject: \x1b[2Jcl\xfc\xc2\x9b\n");
    // Nor does the trace of what the server says.
    const auto traced = program.Run({"/ONCE", "/LOGDEBUG"});
    EXPECT_EQ(traced.Err.find_first_of("\x1b\x07\x9b"), std::string::npos) << traced.Err;
    EXPECT_EQ(Contains(traced.Err, "TARNWICK::GetMailbox joe@example.org\n"), PROGRAMRUN::HasSignals()) << traced.Err;

    // The same account again gets the new password, and keeps what it has seen.
    WriteBytes(program.File("password"), "wrong\n");
    const char* const why =
        "Error: invalid user or password. Please check user name and password. Many providers want "
        "an app password here, which you get on their web pages.\n";
    const auto wrong = program.Run({account.Add, account.Password}, EXIT_CHECK_FAILED);
    EXPECT_PRED2(Contains, wrong.Out, "It has the new password now.");
    EXPECT_EQ(wrong.Err, std::string("tarnwickc: the account is kept, but its login has not worked. ") + why);
    EXPECT_EQ(program.Accounts(1)[0]["LastRC"], "2|2?") << "a trial is no check";
    const auto refused = program.Run({"/ONCE"}, EXIT_CHECK_FAILED);
    EXPECT_EQ(refused.Err, std::string("joe@example.org: ") + why);
    RECORDARRAY items = program.Accounts(1);
    EXPECT_EQ(items[0]["LastRC"], "0E|0E");
    EXPECT_EQ(items[0]["LastSeenIds"], "<2@test>|<1@test>");
}

TEST(Program, SealsPasswordsAndSaysWhoKeepsTheKey) {
    PROGRAMRUN program;
    const ACCOUNT account(program, ADDED);
    const auto inFile = [&] { return ReadBytes(program.DataDir() || "\\accounts.ini"); };
    const std::string readable = Std(STRING("secret word").ToBase64());
    for (const bool sealed : {true, false, true}) {
        EXPECT_EQ(Contains(inFile(), readable), !sealed);
        const auto change = program.Run({sealed ? "/PASSWORDS:plain" : "/PASSWORDS:sealed"}, EXIT_GOOD);
        const bool says = Contains(change.Out, "passwords.key") || Contains(change.Out, "CryptProtectData") ||
                          Contains(change.Out, "Secret Service");
        EXPECT_EQ(says, !sealed) << change.Out;
        program.Run({"/ONCE"}, EXIT_GOOD);
    }
}

TEST(Program, KeepsEveryLetterOfAnAccount) {
    PROGRAMRUN program;
    DEMOSTORE store;
    POP3SERVICE service(store, "Γιώργος ü 日", "κωδικός ü 日");
    ASSERT_TRUE(service.Start());
    // As an editor of Windows may write it.
    WriteBytes(program.File("password"), "\xef\xbb\xbfκωδικός ü 日\r\n");
    const std::string host = "127.0.0.1:" + std::to_string(service.Port()), name = "Γιώργος ü 日@" + host;
    // The second time as a terminal sends it.
    for (std::string user : {"%CE%93%CE%B9%CF%8E%CF%81%CE%B3%CE%BF%CF%82%20%C3%BC%20%E6%97%A5", "Γιώργος ü 日"}) {
        if (user[0] != '%' && !PROGRAMRUN::HasSignals())
            continue;  // the shell of that system knows the machine's code page only
        const auto added = program.Run(
            {"/ADD:pop3://" + user + "@" + host, "/PASSWORDFILE:" + Std(program.File("password"))}, EXIT_GOOD);
        EXPECT_TRUE(Contains(added.Out, "The account " + name)) << added.Out;
    }
    const std::string list = program.Run({"/LIST"}).Out;
    EXPECT_TRUE(Contains(list, "\n  1  " + name + "  POP3  " + host + "  Γιώργος ü 日  ") && CountLines(list) == 2)
        << list;
    RECORDARRAY items = program.Accounts(1);
    EXPECT_EQ(items[0]["Name"], name);
    EXPECT_EQ(items[0]["Source2"], "κωδικός ü 日");
}

TEST(Program, ListsAndRemovesAccounts) {
    PROGRAMRUN program;
    ACCOUNT first(program), second(program);
    const auto empty = program.Run({"/LIST"}, EXIT_GOOD);
    EXPECT_TRUE(empty.Out.starts_with("There is no account yet.")) << empty.Out;
    // One user on two servers, with a line of the file for each.
    WriteBytes(program.File("password"), "secret word\nanother\n");
    const auto added = program.Run({first.Add, second.Add, first.Password});
    const std::string host = second.Add.substr(second.Add.rfind('@') + 1),
                      other = "joe@example.org (POP3 " + host + ")";
    EXPECT_EQ(added.Code, EXIT_CHECK_FAILED);
    EXPECT_TRUE(Contains(added.Out, "The account " + other + " has been added.\n" + WithUsualForms("The same /ADD")))
        << added.Out;
    EXPECT_PRED2(Contains, added.Err, "has not worked. Error: invalid user or password.");
    program.Run({"/ONCE"});
    auto list = program.Run({"/LIST"});
    const std::string row = host + "  joe@example.org  10 min  Error: invalid user";
    EXPECT_TRUE(list.Out.starts_with("No.  Account  ") && CountLines(list.Out) == 3) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "\n  1  joe@example.org  ") && Contains(list.Out, "  10 min  1 mail\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "\n  2  " + other + "  POP3  " + row)) << list.Out;

    const auto unknown = program.Run({"/REMOVE:nobody"}, EXIT_NO_START);
    EXPECT_EQ(unknown.Err, "tarnwickc: there is no account 'nobody'. These are there:\n" + list.Out);
    const auto removed = program.Run({"/REMOVE:JOE@example.org"}, EXIT_GOOD);
    EXPECT_EQ(removed.Out, "The account joe@example.org has been removed. Its mail stays on the server.\n");
    EXPECT_EQ(first.Store.Mails().size(), 1U);
    // Two of one name, as another program or a hand may have made them: the number tells them apart.
    RECORDARRAY items = program.Accounts(1);
    items.Add(items[0]);
    items[1].Set("UpdateSuspended", "1");
    program.Store(items);
    EXPECT_TRUE(Contains(program.Run({"/REMOVE:" + other}).Err, "several accounts are called '" + other + "'"));
    list = program.Run({"/REMOVE:2", "/LIST"});
    EXPECT_TRUE(Contains(list.Out, row)) << list.Out;
    EXPECT_FALSE(Contains(list.Out, "suspended")) << list.Out;
    // The numbers are those of the list, whatever goes first, and of an order that a hand has changed.
    items.DeleteAll();
    for (const char* name : {"zoo", "a", "b"}) {
        STRINGARRAY item;
        item.Set("Name", name);
        items.Add(item);
    }
    program.Store(items);
    program.Run({"/REMOVE:1", "/REMOVE:4"}, EXIT_NO_START);
    program.Run({"/REMOVE:1", "/REMOVE:2", "/REMOVE:a"}, EXIT_GOOD);
    EXPECT_EQ(program.Accounts(1)[0]["Name"], "zoo");
}

TEST(Program, StopsATrialLogin) {
    if (!PROGRAMRUN::HasSignals())
        GTEST_SKIP() << "no signals on this system";
    PROGRAMRUN program;
    ACCOUNT account(program);
    // It takes the call and says nothing.
    const SOCKETS::SOCK silent = SOCKETS::Open();
    uint16_t port = 0;
    ASSERT_EQ(SOCKETS::Listen(silent, SOCKETS::LOOPBACK, 0, 1, &port), SOCKETS::LISTENERROR::None);
    const std::string add = "/ADD:imap://ann@127.0.0.1:" + std::to_string(port);
    const auto stopped = program.RunUntil("has been added", "TERM", {add, account.Add, account.Password});
    SOCKETS::Close(silent);
    EXPECT_EQ(stopped.Code, EXIT_CHECK_FAILED);
    EXPECT_EQ(stopped.Err, "") << "who breaks it off is told nothing of the server";
    program.Accounts(1);
}

TEST(Program, TellsWhatGoesToTheTrash) {
    PROGRAMRUN program;
    ACCOUNT account(program, ADDED);
    WriteBytes(program.DataDir() || "\\spamdef.dat", "B|100/5|casino\r\n");
    program.Change({{"SpamDoTrash", "1"}, {"SpamDoDomain", "0"}});
    account.Store.Deliver("From: Bad <b@x.example>\r\nSubject: \x1b[1mWin\r\n\r\ncasino casino\r\n");
    const auto once = program.Run({"/ONCE", "/INBOX"});
    const std::string trash = Std(FILES::NativePath((program.DataDir() || "\\trash").Text()));
    EXPECT_TRUE(
        once.Out.starts_with("joe@example.org: 2 mails (1 new)\n    Ann: first (75 B)\n"
                             "joe@example.org: 1 mail copied to the trash as spam, to be deleted on the server\n"
                             "    Bad: [1mWin (225 points)\n    (Copies lie in " +
                             trash + ")\n\njoe@example.org - 1 mail\n"))
        << once.Out;
    EXPECT_FALSE(Contains(once.Out, "! spam")) << "none is left: " << once.Out;
    EXPECT_EQ(account.Store.Mails().size(), 1U);

    const auto listed = program.Run({"/TRASH"});
    EXPECT_TRUE(listed.Out.starts_with("Tarnwick - 1 mails in the trashcan\n")) << listed.Out;
    EXPECT_TRUE(Contains(listed.Out, "\n100000000   Bad                      [1mWin ") &&
                listed.Out.ends_with("  225\n"))
        << listed.Out;
    const auto none = program.Run({"/RESTORE:100000000", "/RESTORE:1"}, EXIT_NO_START);
    EXPECT_EQ(none.Err, "tarnwickc: there is no copy '1' in the trash. " + WithUsualForms("/TRASH") + " lists them.\n");
    // Nobody is named who could send it.
    const auto unsent = program.Run({"/RESTORE:100000000"}, EXIT_CHECK_FAILED);
    EXPECT_TRUE(unsent.Err.starts_with("The mail could not be sent on. Host not found\n") &&
                Contains(unsent.Err, "SpamSmtp"))
        << unsent.Err;
    SCRIPTEDSERVER server(
        std::vector<SCRIPT>{{PLAY::Send("220 x\r\n250 x\r\n250 x\r\n250 x\r\n354 x\r\n552 no\r\n221 x\r\n")},
                            {PLAY::Send("220 x\r\n250 x\r\n250 x\r\n250 x\r\n354 x\r\n250 x\r\n221 x\r\n")}});
    program.Change({{"SpamSmtp", server.HostPort().c_str()}, {"SpamSmtpTo", "me@home.example"}});
    const auto refused = program.Run({"/RESTORE:100000000"}, EXIT_CHECK_FAILED);
    EXPECT_PRED2(Contains, refused.Err, "552 no");
    server.Wait(0);
    const auto sent = program.Run({"/RESTORE:100000000"}, EXIT_GOOD);
    EXPECT_EQ(sent.Out, "The mail has been sent on to me@home.example.\n");
    server.Wait(0);
    EXPECT_TRUE(Contains(server.Transcript(), "\r\nSubject: [Tarnwick] \x1b[1mWin\r\n")) << server.Transcript();
    EXPECT_EQ(program.Run({"/TRASH"}).Out, listed.Out) << "the copy stays";
}

TEST(Program, TrustsACertificateThatIsNamedToIt) {
    using namespace TLSPLAY;
    PROGRAMRUN program;
    const std::vector<TLSSTEP> script = {
        Tls(),           Send("+OK\r\n"),    Expect("USER joe\r\n"), Send("+OK\r\n"),    Expect("PASS secret\r\n"),
        Send("+OK\r\n"), Expect("STAT\r\n"), Send("+OK 7 700\r\n"),  Expect("QUIT\r\n"), Send("+OK\r\n")};
    const TLSSERVER server("self", script, 4);
    WriteBytes(program.File("password"), "secret\n");
    const std::string host = Std(server.HostPort()), digits = Std(server.Sha256()), name = "joe@" + host;
    const std::string hint = WithUsualForms("tarnwickc \"/TRUST:") + name + "=" + digits + "\"\n";
    const auto added =
        program.Run({"/ADD:pop3s://joe@" + host, "/PASSWORDFILE:" + Std(program.File("password"))}, EXIT_CHECK_FAILED);
    EXPECT_TRUE(Contains(added.Err, "is " + digits.substr(0, 8) + " " + digits.substr(8, 8)) &&
                added.Err.ends_with(hint))
        << added.Err;
    EXPECT_EQ(program.Accounts(1)[0]["TrustedCertificate"], "") << "nobody was asked";
    EXPECT_PRED2(Contains, program.Run({"/LIST"}).Out, "  POP3, TLS  ");
    for (const std::string& value : {name, name + "=" + digits.substr(1), name + "=" + digits.substr(1) + "x"})
        EXPECT_PRED2(Contains, program.Run({"/TRUST:" + value}, EXIT_NO_START).Err, "is not ACCOUNT=SHA256");
    EXPECT_PRED2(Contains, program.Run({"/TRUST:ann=" + digits}, EXIT_NO_START).Err, "there is no account 'ann'");
    const auto another = program.Run({"/TRUST:1=" + std::string(64, '0')}, EXIT_CHECK_FAILED);
    EXPECT_TRUE(another.Err.ends_with(hint)) << another.Err;
    const auto trusted = program.Run({"/TRUST:1=" + digits}, EXIT_GOOD);
    EXPECT_PRED2(Contains, trusted.Out, "Its login works: 7 mails.");
    const auto ended = program.Run({"/TRUST:1="}, EXIT_CHECK_FAILED);
    EXPECT_TRUE(ended.Err.ends_with(hint)) << ended.Err;
}

// However it was stored: by the dialog, or by this switch in earlier versions.
TEST(Program, GivesAWebMailAccountItsNewPassword) {
    PROGRAMRUN program;
    WriteBytes(program.File("password"), "new\n");
    // Its service is not asked for: nobody listens there.
    ASSERT_TRUE(OSYS::MakeDirectories(program.DataDir().Text()));
    WriteBytes(program.DataDir() || "\\tarnwick.ini", "DoHttpProxy=1\r\nHttpProxy=127.0.0.1:1\r\n");
    for (const char* source : {"", "hotmail|anna", "|anna"}) {
        if (*source) {
            RECORDARRAY items = program.Accounts(1);
            items[0].Set("Source", source);
            items[0].Set("Source2", "old");
            program.Store(items);
        }
        const std::string password = "/PASSWORDFILE:" + Std(program.File("password"));
        const auto added = program.Run({"/ADD:webmail://anna", password}, EXIT_CHECK_FAILED);
        EXPECT_EQ(Contains(added.Out, "It has the new password now."), *source != 0) << source;
        EXPECT_EQ(Std(program.Accounts(1)[0]["Source"] || program.Accounts(1)[0]["Source2"]),
                  (*source ? source : "hotmail|anna") + std::string("new"));
    }
}

TEST(Program, TellsACheckThatFails) {
    PROGRAMRUN program;
    ACCOUNT(program, ADDED);
    // Nobody listens there any more.
    const auto failed = program.Run({"/ONCE", "/INBOX"}, EXIT_CHECK_FAILED);
    EXPECT_TRUE(failed.Err.starts_with("joe@example.org: Error: No connection to the server 127.0.0.1:")) << failed.Err;
    EXPECT_PRED2(Contains, failed.Out, "joe@example.org - Error: No connection");
    // A suspended account is not checked, so its old failure does not count.
    RECORDARRAY items = program.Accounts(1);
    items[0].Set("UpdateSuspended", STRING("1"));
    program.Store(items);
    const auto suspended = program.Run({"/ONCE"}, EXIT_GOOD);
    EXPECT_PRED2(Contains, suspended.Err, "all accounts are suspended");
    EXPECT_TRUE(Contains(suspended.Err, Std(FILES::NativePath(program.DataDir().Text())))) << suspended.Err;
}

TEST(Program, KeepsTheDemoOffOtherAccounts) {
    PROGRAMRUN program;
    ACCOUNT account(program, ADDED);
    const auto refused = program.Run({"/DEMO", "/ONCE"}, EXIT_NO_START);
    EXPECT_PRED2(Contains, refused.Err, "the demo leaves alone");
    EXPECT_TRUE(Contains(program.Run({"/ONCE"}).Out, "joe@example.org: 1 mail"));
}

TEST(Program, RefusesInOneLine) {
    PROGRAMRUN program;
    ACCOUNT account(program);
    WriteBytes(program.File("empty"), "\n");
    WriteBytes(program.File("file"), "");
    const std::tuple<STRING, std::vector<std::string>, const char*> cases[] = {
        {program.DataDir(), {"/ONEC"}, "'/ONEC' is not a switch that is known here."},
        {program.DataDir(), {"--chekc"}, "Did you mean --check?"},
        {program.DataDir(), {"--once", "--add"}, "the switch '--add' needs a value: --add=imaps://USER@HOST"},
        {program.DataDir(), {"--once=1"}, "the switch '--once=1' takes no value"},
        {program.DataDir(), {"--add", "imaps://joe:hush@host"}, "a password has no place in an address"},
        {program.DataDir(), {"/ADD:pop3://host"}, "'pop3://host' is not an account address"},
        {program.DataDir(), {account.Add, "/ADD:pop3://a@host:99999"}, "the port in 'pop3://a@host:99999' is not"},
        {program.DataDir(),
         {account.Add, "/PASSWORDFILE:" + Std(program.File("none"))},
         PROGRAMRUN::HasSignals() ? "/none' cannot be read" : "\\none' cannot be read"},
        {program.DataDir(), {account.Add, "/PASSWORDFILE:" + Std(program.File("empty"))}, "without a password"},
        // A file stands where the data directory should be.
        {program.File("file"), {"/ONCE"}, "file' cannot be created"},
        {program.File("file\\below"), {"/ONCE"}, PROGRAMRUN::HasSignals() ? "/file/below'" : "\\file\\below'"},
    };
    for (const auto& [dataDir, words, named] : cases) {
        const auto result =
            words.size() == 1 ? program.RunIn(dataDir, {words[0]}) : program.RunIn(dataDir, {words[0], words[1]});
        EXPECT_EQ(result.Code, EXIT_NO_START) << words[0];
        EXPECT_TRUE(Contains(result.Err, named)) << result.Err;
        EXPECT_EQ(CountLines(result.Err), 1) << result.Err;
    }
    EXPECT_EQ(ReadBytes(program.DataDir() || "\\accounts.ini"), "");
}

TEST(Program, SavesAReportOfACheck) {
    PROGRAMRUN program;
    const ACCOUNT account(program, ADDED);
    const std::string report = "/REPORT:" + Std(program.File("report.txt")), log = "/LOGIT:" + Std(program.File("log"));
    const auto run = program.Run({"/ONCE", log, "/LOG:15", report}, EXIT_GOOD);
    EXPECT_PRED2(Contains, run.Out, "read it before you send it");
    const std::string text = ReadBytes(program.File("report.txt"));
    EXPECT_PRED2(Contains, text, ": POP3, server 127.0.0.1:");
    EXPECT_PRED2(Contains, text, "TCP::WriteCommand STAT returned +OK 1 ");
    for (const char* word : {"joe", "secret word", "example.org", "first"})
        EXPECT_FALSE(Contains(text, word)) << word << "\n" << text;
    WriteBytes(program.File("report.txt"), "a letter");
    EXPECT_PRED2(Contains, program.Run({report}, EXIT_NO_START).Err, "choose another name");
}

TEST(Program, ChecksWithoutADesktop) {
    PROGRAMRUN program;
    const ACCOUNT account(program, ADDED);
    putenv(const_cast<char*>("DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere/bus"));
    const auto run = program.Run({"/ONCE", "/NOTIFY"}, EXIT_GOOD);
    EXPECT_PRED2(Contains, run.Out, "1 mail (1 new)");
    EXPECT_PRED2(Contains, run.Err,
                 PROGRAMRUN::HasSignals() ? "cannot be told by the desktop's notifications: " : "is for other systems");
    EXPECT_EQ(CountLines(run.Err), 1) << run.Err;
}

TEST(Program, ListsItsSwitches) {
    PROGRAMRUN program;
    for (const char* language : {"/LANG:GER", "/LANG:ENGL"}) {
        const auto help = program.Run({"--help", language}, EXIT_GOOD);
        EXPECT_FALSE(Contains(help.Out, "STR-ERR")) << help.Out;
        for (const char* form : {"/ADD", "--once", "/WORKDIR", "--help", "--data"})
            EXPECT_TRUE(Contains(help.Out, form)) << help.Out;
        EXPECT_EQ(ReadBytes(program.DataDir() || "\\tarnwick.ini"), "");
    }
    EXPECT_EQ(program.Run({"--version"}, EXIT_GOOD).Out, std::string("Tarnwick ") + PROGRAM_VERSION + "\n");
}

TEST(Program, WatchesUntilItIsToldToEnd) {
    if (!PROGRAMRUN::HasSignals())
        GTEST_SKIP() << "no signals on this system";
    PROGRAMRUN program;
    ACCOUNT account(program, ADDED);
    // A mail program, which is started for new mail in either way of running.
    const std::string script = FILES::NativePath(program.File("mailer").Text()).Text();
    WriteBytes(program.File("mailer"), "#!/bin/sh\necho started >>log\n");
    ASSERT_EQ(std::system(("chmod +x \"" + script + "\"").c_str()), 0);
    program.Change({{"EmailDoProgram", "1"}, {"EmailDoConfirmProgram", "0"}, {"EmailCmdline", script.c_str()}});
    program.Run({"/ONCE"});
    for (const char* signal : {"INT", "TERM", "HUP"}) {
        account.Deliver(signal, "Ann <ann@example.org>");
        const auto watched = program.RunUntil(std::string("Ann: ") + signal, signal, {"/CHECK", "/INBOX"});
        EXPECT_EQ(watched.Code, EXIT_GOOD) << watched.Err;
        EXPECT_EQ(watched.Err, "");
        EXPECT_PRED2(Contains, watched.Out, "\nEnding and saving ...\n");
        // The table comes at the end, of the state that was saved.
        EXPECT_TRUE(Contains(watched.Out, std::string("  *Ann                      ") + signal)) << watched.Out;
    }
    EXPECT_EQ(program.Run({"/ONCE"}).Out, "joe@example.org: 4 mails, nothing new\n");
    EXPECT_TRUE(Eventually([&] { return CountLines(ReadBytes(program.File("log"))) == 4; }));
    // Started to outlive its terminal, it does.
    EXPECT_EQ(program.RunUntil("Watching", "HUP", {}, true).Code, EXIT_GOOD);
}
