#include "app/console/addaccount.h"

#include "tests/support/testsupport.h"

namespace {

std::string Parsed(std::string_view text) {
    ACCOUNTWISH wish;
    constexpr const char* FAULTS[] = {"", "scheme", "form", "port", "password"};
    if (const ADDRESSFAULT fault = ParseMailAddress(text, wish); fault != ADDRESSFAULT::None)
        return FAULTS[static_cast<int>(fault)];
    const MAILADDRESS& address = wish.Address;
    return std::to_string(address.Type) + "-+*"[wish.Security] + " [" + Std(address.User) + "] at [" +
           Std(address.Server) + "]" + (wish.Folder.Length() > 0 ? " " + Std(wish.Folder) : "");
}

}  // namespace

TEST(AddAccount, TakesAddressesApart) {
    const std::pair<std::string_view, const char*> cases[] = {
        {"pop3://joe@mail.example.org", "1- [joe] at [mail.example.org]"},
        {"POP3://joe@mail.example.org/", "1- [joe] at [mail.example.org]"},
        {"pop3://joe@127.0.0.1:65535", "1- [joe] at [127.0.0.1:65535]"},
        // The last "@" is the one in front of the server.
        {"pop3://joe@example.org@pop.example.org:1", "1- [joe@example.org] at [pop.example.org:1]"},
        {"pop3://joe%40example.org@host", "1- [joe@example.org] at [host]"},
        {"webmail://joe%2Bx/", "3+ [joe+x] at []"},
        {"webmail://joe@host", "form"},
        {"imap://joe@mail.example.org:143", "2- [joe] at [mail.example.org:143]"},
        {"joe@host", "scheme"},
        {"pop3:/joe@host", "scheme"},
        {"imaps://joe@host", "2+ [joe] at [host]"},
        {"POP3S://joe@host:995", "1+ [joe] at [host:995]"},
        {"imap+tls://joe@host", "2* [joe] at [host]"},
        {"pop3+TLS://joe@host", "1* [joe] at [host]"},
        {"imap+ssl://joe@host", "scheme"},
        {"webmail+tls://joe", "scheme"},
        {"webmails://joe", "scheme"},
        {"pop3://", "form"},
        {"pop3://@host", "form"},
        {"pop3://joe@", "form"},
        {"pop3://joe@:110", "form"},
        {"pop3://joe@host:", "port"},
        {"pop3://joe@host:0", "port"},
        {"pop3://joe@host:65536", "port"},
        {"pop3://joe@host:1x", "port"},
        {"pop3://joe@host/inbox", "form"},
        {"pop3://joe@host name", "form"},
        // A password has no place here.
        {"pop3://joe:secret@host", "password"},
        {"imaps://joe@example.org:secret@host/", "password"},
        {"pop3://joe%3Ax@host", "1- [joe:x] at [host]"},
        {"imap://joe@host:143/Mail%2FLists%40work", "2- [joe] at [host:143] Mail/Lists@work"},
        {"imaps://joe@host/Inbox", "2+ [joe] at [host] INBOX"},
        {"imaps://joe@host/a%0db", "form"},
        // Half an escape; what would break the stored form, or the line to the server.
        {"pop3://joe%4@host", "form"},
        {"pop3://joe%7Cann@host", "form"},
        {"pop3://joe|ann@host", "form"},
        {"pop3://joe%0d%0aDELE@host", "form"},
        {"pop3://joe%00@host", "form"},
        {"pop3://joe@ho\x1bst", "form"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(Parsed(text), result) << text;
}

TEST(AddAccount, ShowsNoPasswordOfAFaultyAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"joe:secret@host", "joe:...@host"},
        {"joe:sec@ret@host", "joe:...@host"},
        {"https://joe:secret@host/x", "https://joe:...@host/x"},
        {"imaps:joe:secret@host", "imaps:...@host"},
        {"--ad=imaps://joe:secret@host", "--ad=imaps://joe:...@host"},
        {"imaps://joe:secret", "imaps://joe:..."},
        {"imaps://joe@host:99999", "imaps://joe@host:99999"},
        {"imaps://host:993", "imaps://host:993"},
        {"/ADD:imaps://joe@host", "/ADD:imaps://joe@host"},
        {"--unknown", "--unknown"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(WithoutPassword(text), shown) << text;
}

TEST(AddAccount, FindsTheServerOfAPlainAddress) {
    using enum OFFEREDSERVICE::ORIGIN;
    const auto result = [](std::string_view text, OFFEREDSERVICE::ORIGIN imap, OFFEREDSERVICE::ORIGIN pop) {
        ACCOUNTWISH wish;
        const MAILADDRESS& address = wish.Address;
        if (!IsPlainAddress(text, wish.Address))
            return std::string("other");
        const SERVERPROPOSAL proposal{STRING("d"), {imap, STRING("i")}, {pop, STRING("p")}, {}};
        const bool named = TakeProposal(proposal, wish);
        return (named ? std::to_string(address.Type) + "-+*"[wish.Security] + " " + Std(address.Server) + " as "
                      : "unnamed ") +
               Std(address.User);
    };
    const std::tuple<std::string_view, OFFEREDSERVICE::ORIGIN, OFFEREDSERVICE::ORIGIN, const char*> cases[] = {
        {"joe@d.example", NAMED, NAMED, "2* i as joe@d.example"},
        {"joe@d.example", NAMED, ENCRYPTED, "2* i as joe@d.example"},
        {"joe@d.example", NAMED, USUAL, "2* i as joe@d.example"},
        {"j\xc3\xb6@d.example", NONE, ENCRYPTED, "1+ p as j\xc3\xb6@d.example"},
        {"joe@d.example", USUAL, NONE, "unnamed joe@d.example"},
    };
    for (const auto& [text, imap, pop, expected] : cases)
        EXPECT_EQ(result(text, imap, pop), expected) << text;
    for (const char* text : {"imap://joe@host", "joe", "@d.example", "joe@", "joe:secret@d.example", "joe|x@d.example",
                             "joe@d.example\r\n"})
        EXPECT_EQ(result(text, NAMED, NAMED), "other") << text;
}
