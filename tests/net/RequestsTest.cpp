// What the server receives for each of the nine requests: path, method, media type and fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "NetFixture.h"

namespace gira::test {
namespace {

using Send = std::function<void(GameServerClient&, GameServerClient::ReplyHandler)>;

// One row drives one run of the parameterized test below: send makes a single client call, path is
// where the server must see it arrive, and fields is the full decoded form expected there. Because
// rid differs on each call, it can't be listed in fields; write says whether one must be present.
struct RequestCase {
    const char* name;
    Send send;
    const char* path;
    form::Values fields;  // besides `rid`
    bool write = false;   // an account write: carries a new `rid` besides
};

// The length test is needed beside the character test, because find_first_not_of finds nothing
// wrong in an empty or shortened string. Uppercase hex such as "A" is refused.
bool isRequestIdShape(const std::string& id) {
    return id.size() == kRequestIdDigits &&
           id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class Requests : public NetFixture, public ::testing::WithParamInterface<RequestCase> {};

// Each row is sent through the real client to the test server, then checked at both ends: the
// request as the server decoded it, and the reply as the handler got it.
TEST_P(Requests, ReachTheServerWithExactlyTheirFields) {
    const RequestCase& c = GetParam();
    // Only the uploadScoreGuestNoName row has modo "1", so it alone runs under a guest profile.
    // The count comes first because at() throws for rows that have no modo field.
    if (c.fields.count("modo") && c.fields.at("modo") == "1") {
        profile.modo = PlayerProfile::kGuest;
    }
    // The reply is scripted before the send, so it is ready whenever the request arrives.
    server.script(c.path, {200, "writing=Ok"});
    std::vector<form::Values> got;
    c.send(client, keep(got));
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));

    const auto served = server.requests();
    // This must be an ASSERT: it ends the test before served[0] could index an empty vector, and
    // it also catches a request sent twice.
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].method, "POST");
    EXPECT_EQ(served[0].path, c.path);
    EXPECT_EQ(served[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    // A copy, since served is const and rid has to be taken out before the comparison.
    form::Values fields = served[0].fields;
    // A row with write false skips this block, so an unexpected rid stays in the copy and fails
    // the equality below. That is how the guest score is shown to carry none.
    if (c.write) {
        ASSERT_EQ(fields.count("rid"), 1u);
        EXPECT_TRUE(isRequestIdShape(fields.at("rid"))) << fields.at("rid");
        fields.erase("rid");
    }
    // Whole-container equality fails on a missing field, a changed value or an extra field alike.
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(got[0].at("writing"), "Ok");
}

// Holds the characters that form encoding gives a meaning to (space, &, =, + and %) along with
// letters of two and three UTF-8 bytes, so a value that is not escaped would come back split or
// altered.
const char* kTyped = "Ana María & co=+%ñ€";

// The last argument turns each row's name into the test's suffix, as in
// Nine/Requests.ReachTheServerWithExactlyTheirFields/reg, so names must be unique and hold only
// characters GoogleTest accepts. The quiz row passes 340 + 12 * 2 and expects "364".
INSTANTIATE_TEST_SUITE_P(
    Nine, Requests,
    ::testing::Values(
        RequestCase{"validateTyped",
                    [](auto& c, auto h) { c.validateUser(kTyped, "p&ss=w+rd%20ñ", h); },
                    "validateUserDBmd5.php",
                    {{"username", kTyped}, {"pass", "p&ss=w+rd%20ñ"}}},
        RequestCase{"validateEmpty",
                    [](auto& c, auto h) { c.validateUser("", "", h); },
                    "validateUserDBmd5.php",
                    {{"username", ""}, {"pass", ""}}},
        RequestCase{"loadUserData",
                    [](auto& c, auto h) { c.loadUserData(" jo ", h); },
                    "getUserData.php",
                    {{"username", " jo "}}},
        RequestCase{"reg",
                    [](auto& c, auto h) { c.reg(kTyped, "€ €", "a_b.c@d-e.es", h); },
                    "registerUser_email3.php",
                    {{"username", kTyped}, {"pass", "€ €"}, {"email", "a_b.c@d-e.es"}}},
        RequestCase{"uploadItem",
                    [](auto& c, auto h) { c.uploadItem("u", "guitarra5", 5000, h); },
                    "saveItems.php",
                    {{"username", "u"}, {"itemName", "guitarra5"}, {"valuePrice", "5000"}},
                    true},
        RequestCase{"uploadLogros",
                    [](auto& c, auto h) { c.uploadLogros("ñu", 9, h); },
                    "saveLogros.php",
                    {{"username", "ñu"}, {"logro", "9"}},
                    true},
        RequestCase{"uploadLevel",
                    [](auto& c, auto h) { c.uploadLevel("u", "lvl2_3", h); },
                    "saveLevelsV2.php",
                    {{"username", "u"}, {"lvl", "lvl2_3"}},
                    true},
        RequestCase{"uploadScoreAccount",
                    [](auto& c, auto h) { c.uploadScore("u", 0, 75, 120, 0, "lvl1_1", h); },
                    "saveScoreV2.php",
                    {{"username", "u"},
                     {"score", "0"},
                     {"fans", "75"},
                     {"cash", "120"},
                     {"modo", "0"},
                     {"lvl", "lvl1_1"}},
                    true},
        RequestCase{"uploadScoreGuestNoName",
                    [](auto& c, auto h) { c.uploadScore("", 123456, 0, 100, 1, "lvl3_2", h); },
                    "saveScoreV2.php",
                    {{"username", ""},
                     {"score", "123456"},
                     {"fans", "0"},
                     {"cash", "100"},
                     {"modo", "1"},
                     {"lvl", "lvl3_2"}}},
        RequestCase{"uploadQuiz",
                    [](auto& c, auto h) { c.uploadQuiz("u", 340 + 12 * 2, h); },
                    "saveQuiz.php",
                    {{"username", "u"}, {"fans", "364"}},
                    true},
        RequestCase{"loadRanking",
                    [](auto& c, auto h) { c.loadRanking("total", h); },
                    "loadGameDB.php",
                    {{"lvl", "total"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class RequestBody : public NetFixture {};

TEST_F(RequestBody, EveryWriteCarriesAnIdOfItsOwn) {
    for (const char* path :
         {"saveItems.php", "saveLogros.php", "saveLevelsV2.php", "saveScoreV2.php", "saveQuiz.php"})
        server.script(path, {200, "writing=Ok"});
    std::vector<form::Values> got;
    // Two rounds of five writes make ten requests. Round two repeats the arguments of round one,
    // so only the ids can tell the two apart.
    for (int round = 0; round < 2; ++round) {  // the very same writes again
        client.uploadItem("u", "guitarra2", 500, keep(got));
        client.uploadLogros("u", 2, keep(got));
        client.uploadLevel("u", "lvl1_2", keep(got));
        client.uploadScore("u", 10, 2, 100, 0, "lvl1_1", keep(got));
        client.uploadQuiz("u", 40, keep(got));
    }
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 10; }));
    std::set<std::string> ids;
    // The set drops duplicates: one id reused by a repeated write would leave 9 instead of 10.
    // at() throws if a write came without a rid.
    for (const auto& r : server.requests()) ids.insert(r.fields.at("rid"));
    EXPECT_EQ(ids.size(), 10u);
}

TEST(RequestId, Is128RandomBitsInLowercaseHex) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newRequestId();
        ASSERT_TRUE(isRequestIdShape(id)) << id;
        ids.insert(id);
    }
    // With 128 random bits, a repeat among 1000 ids is too unlikely to make this fail by chance.
    EXPECT_EQ(ids.size(), 1000u);
    // Every digit value shows up somewhere in the first place: not a counter, not a constant.
    std::set<char> first;
    // A given digit is absent from the first place of 1000 random ids with chance (15/16)^1000,
    // about 1 in 10^28, so this check does not fail at random.
    for (const auto& id : ids) first.insert(id[0]);
    EXPECT_EQ(first.size(), 16u);
}

TEST_F(RequestBody, IsPercentEncodedUtf8) {
    server.script("validateUserDBmd5.php", {200, "resultado=no"});
    std::vector<form::Values> got;
    client.validateUser("Ana María & co", "a=b+c%€", keep(got));
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
    // Compares the raw body, because decoded fields would hide how it was spelled. A space becomes
    // +, so a typed + must become %2B; í is the bytes C3 AD and € is E2 82 AC.
    EXPECT_EQ(server.requests().at(0).body,
              "username=Ana+Mar%C3%ADa+%26+co&pass=a%3Db%2Bc%25%E2%82%AC");
}

TEST_F(RequestBody, GuestsSendNoAccountOnlyRequest) {
    profile.modo = PlayerProfile::kGuest;
    server.script("loadGameDB.php", {200, "username0=a"});
    std::vector<form::Values> got;
    client.loadUserData("g", keep(got));
    client.uploadItem("g", "guitarra2", 500, keep(got));
    client.uploadLogros("g", 1, keep(got));
    client.uploadLevel("g", "lvl1_1", keep(got));
    client.uploadQuiz("g", 364, keep(got));
    // Checked straight after the five calls, before anything is pumped, so a request already
    // handed to the network would show here.
    EXPECT_EQ(http.inFlight(), 0u);
    // A request sent after them arrives alone: nothing went before it.
    client.loadRanking("lvl1_1", keep(got));
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(settle());
    ASSERT_EQ(server.count(), 1u);
    EXPECT_EQ(server.requests()[0].path, "loadGameDB.php");
    // Still one after settling: the five dropped calls never run their handlers, so a caller must
    // not wait for a reply to them.
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(RequestBody, EachReplyIsOneEventOnTheScheduler) {
    server.script("loadGameDB.php", {200, "username0=a"});
    std::vector<form::Values> got;
    client.loadRanking("total", keep(got));
    client.loadRanking("lvl1_1", keep(got));
    // Driving the network alone runs no handler: each reply waits as one queued event.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (http.inFlight() > 0 && std::chrono::steady_clock::now() < until) http.wait(5);
    EXPECT_TRUE(got.empty());
    // Both transfers must have ended by now. If the loop above gave up after its five seconds,
    // this count falls short and the test fails instead of hanging.
    EXPECT_EQ(scheduler.pending(), 2u);
    // The limit is the present time, so the replies have to be due at once, with no delay added.
    scheduler.runUntil(scheduler.now());
    EXPECT_EQ(got.size(), 2u);
}

struct AddressCase {
    const char* base;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the base address in place of the
// struct's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.base;
}

class Address : public ::testing::TestWithParam<AddressCase> {};

// Only the joined text is checked; no request is sent, so the example hosts need not exist.
TEST_P(Address, JoinsBaseAndPath) {
    CurlHttpClient http;
    GameServerClient client(http, GetParam().base, [] { return 0; });
    EXPECT_EQ(client.address("saveQuiz.php"), GetParam().expected);
}

// Bases with and without a final slash must both give exactly one slash before the file name,
// whether or not the base has a path.
INSTANTIATE_TEST_SUITE_P(
    Bases, Address,
    ::testing::Values(
        AddressCase{"https://games.example/gira", "https://games.example/gira/saveQuiz.php"},
        AddressCase{"https://games.example/gira/", "https://games.example/gira/saveQuiz.php"},
        AddressCase{"https://games.example", "https://games.example/saveQuiz.php"},
        AddressCase{"http://127.0.0.1:8080/", "http://127.0.0.1:8080/saveQuiz.php"}));

TEST_F(RequestBody, BaseWithALeadingPathAndNoSlash) {
    // "game" is appended directly to the server's base and given no final slash, so the client has
    // to add the one that makes game/saveQuiz.php.
    GameServerClient under(
        http, server.base() + "game", [] { return 0; }, &scheduler);
    server.script("game/saveQuiz.php", {200, "writing=Ok"});
    std::vector<form::Values> got;
    under.uploadQuiz("u", 1, keep(got));
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(server.requests().at(0).path, "game/saveQuiz.php");
}

struct DecimalCase {
    double value;
    const char* text;
};

void PrintTo(const DecimalCase& c, std::ostream* os) {
    *os << c.text;
}

class Decimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, IsAPlainInteger) {
    EXPECT_EQ(decimalText(GetParam().value), GetParam().text);
}

// Values round to whole numbers, 74.6 to "75", and anything that rounds to zero from below loses
// its minus sign. 1e40 is far beyond 64-bit integers and must print every digit of the nearest
// double, without an exponent. Infinity gives the same "NaN" text as a real NaN.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Decimal,
    ::testing::Values(DecimalCase{0, "0"}, DecimalCase{-0.0, "0"}, DecimalCase{500, "500"},
                      DecimalCase{-3, "-3"}, DecimalCase{74.6, "75"}, DecimalCase{-0.2, "0"},
                      DecimalCase{1e15, "1000000000000000"},
                      DecimalCase{1e40, "10000000000000000303786028427003666890752"},
                      DecimalCase{-0.4, "0"},
                      DecimalCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      DecimalCase{std::numeric_limits<double>::infinity(), "NaN"}));

}  // namespace
}  // namespace gira::test
