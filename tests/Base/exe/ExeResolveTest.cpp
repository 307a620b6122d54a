/*
 * Calls the default resolver on the test's own thread and checks where its answers come from: a
 * hosts table and dotted addresses are served first, and the system resolver is asked only outside
 * strict mode. Two environment variables steer it, so a test sets them before the call, and
 * PlatFake supplies system answers without a network. A separate test pins the translation of
 * errno values to Winsock numbers.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

// Takes the address in network byte order, as the resolver delivers it.
std::string Dotted(uint32_t ip) {
    char text[INET_ADDRSTRLEN];
    in_addr a{ip};
    return inet_ntop(AF_INET, &a, text, sizeof text);
}

// max may not exceed kExeResolveMax, the size of the local buffer; a smaller value shows how
// answers are cut off.
std::vector<std::string> Resolve(const char *host, uint32_t max = kExeResolveMax) {
    uint32_t ips[kExeResolveMax];
    uint32_t n = ExeResolveDefault(host, ips, max);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(Dotted(ips[i]));
    return out;
}

// Points VD_HOSTS at a table written by the test and sets strict mode;
// restores both afterwards.
class ExeResolve : public testing::Test {
protected:
    void SetUp() override {
        for (const char *var : {"VD_HOSTS", "VD_RESOLVE_STRICT"}) {
            const char *v = getenv(var);
            // The order here must match vars in TearDown, which restores by index. An empty
            // optional makes TearDown remove the variable instead of setting it to an empty
            // string.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        table_ = dir_.Path() + "/hosts";
        setenv("VD_HOSTS", table_.c_str(), 1);
        setenv("VD_RESOLVE_STRICT", "1", 1);
    }
    void TearDown() override {
        const char *vars[] = {"VD_HOSTS", "VD_RESOLVE_STRICT"};
        for (size_t i = 0; i < 2; ++i) {
            if (saved_[i])
                setenv(vars[i], saved_[i]->c_str(), 1);
            else
                unsetenv(vars[i]);
        }
    }
    // Replaces the whole table; the temporary stream closes at the end of the statement, so the
    // next Resolve reads the complete text.
    void WriteTable(const std::string &text) { std::ofstream(table_) << text; }

    TempDir dir_;
    std::string table_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(ExeResolve, TableAnswersByNameAndAliasInFileOrder) {
    WriteTable("# server names of the test\n"
               "127.0.0.2   Auth1.tolvaric.com auth   # primary\n"
               "::1         Auth1.tolvaric.com\n"
               "not-an-ip   Auth1.tolvaric.com\n"
               "\n"
               "127.0.0.3\tauth1.TOLVARIC.com\n"
               "127.0.0.4 other#127.0.0.9 Auth1.tolvaric.com\n");
    EXPECT_EQ(Resolve("Auth1.tolvaric.com"), (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(Resolve("AUTH"), (std::vector<std::string>{"127.0.0.2"}));
    EXPECT_EQ(Resolve("other"), (std::vector<std::string>{"127.0.0.4"}));
    EXPECT_EQ(Resolve("Auth1.tolvaric.com", 1), (std::vector<std::string>{"127.0.0.2"}));
    EXPECT_TRUE(Resolve("primary").empty()) << "comments hold no names";
}

TEST_F(ExeResolve, StrictModeAsksNoDnsButTakesDottedAddresses) {
    WriteTable("");
    EXPECT_TRUE(Resolve("localhost").empty());
    EXPECT_EQ(Resolve("127.0.0.7"), (std::vector<std::string>{"127.0.0.7"}));
    EXPECT_TRUE(Resolve("").empty());
    EXPECT_TRUE(Resolve(std::string(300, 'a').c_str()).empty());
}

TEST_F(ExeResolve, WithoutStrictModeTheSystemResolverAnswers) {
    // "localhost" comes from the system's own hosts file: no DNS query.
    unsetenv("VD_RESOLVE_STRICT");
    unsetenv("VD_HOSTS");
    std::vector<std::string> found = Resolve("localhost");
    ASSERT_FALSE(found.empty());
    // Tests for the prefix only, since any 127.x.x.x address is a valid answer.
    EXPECT_EQ(found[0].rfind("127.", 0), 0u) << found[0];
    setenv("VD_RESOLVE_STRICT", "0", 1);  // "0" is not strict either
    EXPECT_FALSE(Resolve("localhost").empty());
}

TEST_F(ExeResolve, OverlongAndMissingTablesAnswerNothingWithoutHarm) {
    // The first line is over 5000 characters long. Were it read in pieces, its tail could pass for
    // an entry of its own and answer "long"; reading has to resume at the line after it.
    WriteTable(std::string(5000, 'x') + " 127.0.0.5 long\n127.0.0.6 short\n");
    EXPECT_TRUE(Resolve("long").empty());
    EXPECT_EQ(Resolve("short"), (std::vector<std::string>{"127.0.0.6"}));
    // A missing table acts like an empty one.
    setenv("VD_HOSTS", (dir_.Path() + "/missing").c_str(), 1);
    EXPECT_TRUE(Resolve("short").empty());
}

TEST_F(ExeResolve, SystemResolverAnswersReachTheLookUpAfterTableAndDottedForms) {
    setenv("VD_RESOLVE_STRICT", "0", 1);
    // The table and the fake give vendral.example different addresses, so the answer tells which
    // source was used.
    WriteTable("127.0.0.7 vendral.example\n");
    PlatFake fake;
    fake.AnswerResolver("vendral.example", {inet_addr("10.1.2.3")});
    fake.AnswerResolver("tolvaric.example", {inet_addr("10.1.2.4"), inet_addr("10.1.2.5"), inet_addr("10.1.2.6")});
    EXPECT_EQ(Resolve("vendral.example"), (std::vector<std::string>{"127.0.0.7"}));  // the table first
    EXPECT_EQ(Resolve("tolvaric.example"), (std::vector<std::string>{"10.1.2.4", "10.1.2.5", "10.1.2.6"}));
    EXPECT_EQ(Resolve("tolvaric.example", 2), (std::vector<std::string>{"10.1.2.4", "10.1.2.5"}));
    EXPECT_EQ(Resolve("10.9.9.9"), (std::vector<std::string>{"10.9.9.9"}));
    EXPECT_TRUE(Resolve("unknown.example").empty());
    setenv("VD_RESOLVE_STRICT", "1", 1);  // strict: the system resolver is never asked
    EXPECT_TRUE(Resolve("tolvaric.example").empty());
}

// EWOULDBLOCK and EINPROGRESS share one number, so a connect under way reads as "would block". An
// errno without a Winsock match keeps its value with 0x20000000 added: ENOENT, 2, becomes
// 0x20000002.
TEST(ExeSocketErrors, ErrnoBecomesTheWinsockNumber) {
    const struct {
        int err;
        uint32_t wsa;
    } kCases[] = {
        {0, 0},
        {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10035},
        {ECONNREFUSED, 10061},
        {ECONNRESET, 10054},
        {ENOTCONN, 10057},
        {ETIMEDOUT, 10060},
        {EHOSTUNREACH, 10065},
        {ENETUNREACH, 10051},
        {EADDRINUSE, 10048},
        {EPIPE, 10058},
        {EMFILE, 10024},
        {ENOENT, 0x20000000u | ENOENT},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(ExeSocketErrorFromErrno(c.err), c.wsa) << c.err;
}

}  // namespace
