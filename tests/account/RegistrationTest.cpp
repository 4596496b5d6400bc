/*
 * Checks account registration in two layers. The form check is called directly with a table of
 * inputs in both languages, with no screen involved. The other tests drive the registration screen
 * by script: they enter it with toRegistro, type and tap, look up the request with sentTo and
 * answer it with reply. That order matters, since a reply needs a request already sent. What they
 * then read is the status text, which button is shown and the current screen.
 */
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/Registration.h"

namespace gira {
namespace {

using testing::AccountFixture;

// `what` only labels a failure. `es` and `en` must both be nullptr or both be set, because each
// language decides from its own column whether the form passes.
struct FormCase {
    const char* what;
    const char* user;
    const char* mail;
    const char* pass;
    const char* pass2;
    const char* es;  // nullptr: the form passes
    const char* en;
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

// The first failing test wins: e-mail, then the repetition, then the empty fields.
TEST_P(FormTest, FirstFailingTestGivesTheMessage) {
    const FormCase& c = GetParam();
    for (const char* idioma : {"ES", "EN"}) {
        const FormVerdict v = validaCampos(idioma, c.user, c.mail, c.pass, c.pass2);
        // Compared as string_view because `idioma` is a plain pointer, and == on two pointers
        // would compare addresses, not text.
        const char* expected = std::string_view(idioma) == "ES" ? c.es : c.en;
        EXPECT_EQ(v.passes, expected == nullptr) << c.what << " " << idioma;
        // A passing form must also leave the message empty.
        EXPECT_EQ(v.message, expected == nullptr ? "" : expected) << c.what << " " << idioma;
    }
}

// Rows that break two rules pin the order. With "ana@x" and passwords "a" and "b" the e-mail
// message wins; with "secret" and "" the fields differ, so the mismatch is reported and not the
// empty field. "secret" against "Secret" shows that case counts.
INSTANTIATE_TEST_SUITE_P(
    Table, FormTest,
    ::testing::Values(
        FormCase{"everything empty", "", "", "", "", "Correo inválido", "Invalid email"},
        FormCase{"bad e-mail before a mismatch", "ana", "ana@x", "a", "b", "Correo inválido",
                 "Invalid email"},
        FormCase{"mismatch before an empty user", "", "ana@example.com", "secret", "Secret",
                 "Las contraseñas no coinciden", "Passwords are not the same"},
        FormCase{"one password empty is a mismatch", "ana", "ana@example.com", "secret", "",
                 "Las contraseñas no coinciden", "Passwords are not the same"},
        FormCase{"two empty passwords", "ana", "ana@example.com", "", "",
                 "Todos los datos son necesarios", "All fields are required"},
        FormCase{"empty user", "", "ana@example.com", "pw", "pw", "Todos los datos son necesarios",
                 "All fields are required"},
        FormCase{"a blank user is not empty", " ", "ana@example.com", "pw", "pw", nullptr, nullptr},
        FormCase{"all filled", "Ana Pérez", "ana@example.com", "pw", "pw", nullptr, nullptr}));

struct RegistroFixture : ::testing::Test, AccountFixture {
    // The values go into a script with one command per line, so none may hold a newline. Spaces
    // are kept, and an empty value leaves a `type` command with nothing after the name.
    void fill(const std::string& user, const std::string& mail, const std::string& pass,
              const std::string& pass2) {
        f.run("type tUser " + user + "\ntype tMail " + mail + "\ntype tPass " + pass +
              "\ntype tPass2 " + pass2);
    }
    bool buttonShown() { return f.shown(en("bRegistro")); }
};

TEST_F(RegistroFixture, AFailingFormShowsItsMessageAndSendsNothing) {
    toRegistro("EN");
    ASSERT_EQ(f.run("tap bRegistroEN"), 0);
    EXPECT_EQ(f.text("status_txt"), "Invalid email");
    // The e-mail is now good and two empty passwords are equal, so the check gets as far as the
    // empty fields.
    fill("ana", "ana@example.com", "", "");
    f.run("tap bRegistroEN");
    EXPECT_EQ(f.text("status_txt"), "All fields are required");
    EXPECT_TRUE(buttonShown());
    EXPECT_TRUE(sentTo("registerUser_email3.php").empty());
}

TEST_F(RegistroFixture, APassingFormHidesTheButtonAndSendsTheFieldsAsTyped) {
    toRegistro("ES");
    f.run("tap bRegistro");  // a message from an earlier try stays until the reply
    fill(" Ana  Pérez ", "Ana_1@Mail.es", "Sé cret ", "Sé cret ");
    ASSERT_EQ(f.run("tap bRegistro"), 0);
    EXPECT_FALSE(f.shown("bRegistro"));
    EXPECT_FALSE(f.shown("bRegistroEN"));
    EXPECT_EQ(f.text("status_txt"), "Correo inválido");
    const auto sent = sentTo("registerUser_email3.php");
    // Stops here if nothing was sent, as sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    // The whole map is compared, so an extra field such as the repeated password would fail too.
    EXPECT_EQ(fields(sent[0]),
              (form::Values{
                  {"username", " Ana  Pérez "}, {"pass", "Sé cret "}, {"email", "Ana_1@Mail.es"}}));
    // The registration does not log in.
    EXPECT_EQ(f.screen(), "registro");
    EXPECT_TRUE(f.record.get("username") == std::nullopt);
}

struct ReplyCase {
    const char* body;
    bool buttonAgain;
    const char* es;  // "" : no message
    const char* en;
};

class ControlReg : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ControlReg, ReplyGivesItsMessageAndButton) {
    const ReplyCase& c = GetParam();
    for (const char* idioma : {"ES", "EN"}) {
        // A fresh fixture for each language, so no request or message carries over from the one
        // before.
        AccountFixture a;
        a.toRegistro(idioma);
        a.f.run("type tUser ana\ntype tMail ana@example.com\ntype tPass pw\ntype tPass2 pw\ntap " +
                a.en("bRegistro"));
        ASSERT_EQ(a.sentTo("registerUser_email3.php").size(), 1u);
        a.reply(a.sentTo("registerUser_email3.php")[0], c.body);
        // Both columns must be real strings here: "" stands for no message, and nullptr cannot be
        // made into a std::string.
        const std::string expected = std::string_view(idioma) == "ES" ? c.es : c.en;
        EXPECT_EQ(a.f.text("status_txt"), expected) << c.body << " " << idioma;
        EXPECT_EQ(a.f.shown(a.en("bRegistro")), c.buttonAgain) << c.body << " " << idioma;
        // The other language's button never shows.
        EXPECT_FALSE(a.f.shown(std::string_view(idioma) == "ES" ? "bRegistroEN" : "bRegistro"));
        EXPECT_EQ(a.f.screen(), "registro");
    }
}

// The value is matched exactly: "OK", "ok" and "Ok" with a trailing space (%20) all count as
// unknown. An unknown or missing value gives no message and leaves the button hidden; only Error
// and userUsado bring it back.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlReg,
    ::testing::Values(
        ReplyCase{"writing=Ok", false, "Registro completado, ya puedes logarte",
                  "Register completed, you can log in now"},
        ReplyCase{"writing=Error", true, "Error subiendo los datos al servidor",
                  "Error in saving submitted data"},
        ReplyCase{"writing=userUsado", true, "Nombre de usuario y/o Email no disponible",
                  "Username and/or Email already in use"},
        ReplyCase{"writing=OK", false, "", ""}, ReplyCase{"writing=ok", false, "", ""},
        ReplyCase{"writing=Ok%20", false, "", ""}, ReplyCase{"writing=userusado", false, "", ""},
        ReplyCase{"writing=maybe", false, "", ""}, ReplyCase{"resultado=Ok", false, "", ""},
        ReplyCase{"", false, "", ""}));

TEST_F(RegistroFixture, AfterOkOrNoReplyOnlyANewEntryShowsTheButton) {
    toRegistro("EN");
    fill("ana", "ana@example.com", "pw", "pw");
    f.run("tap bRegistroEN");
    reply(sentTo("registerUser_email3.php")[0], "writing=Ok");
    EXPECT_FALSE(buttonShown());
    EXPECT_EQ(f.run("tap bRegistroEN"), 2);  // no second registration from this entry
    // A registration that gets no reply: the button stays hidden, the back button works.
    f.run("tap bVolver\ntap bRegistroEN");
    fill("bea", "bea@example.com", "pw", "pw");
    f.run("tap bRegistroEN");
    // No reply is given during the wait, and the checks below expect neither a message nor the
    // button.
    f.run("net\nwait 5000\nnet");
    EXPECT_FALSE(buttonShown());
    EXPECT_EQ(f.text("status_txt"), "");
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "loginConReg");
    // From loginConReg, the control of this name opens the form again instead of sending it.
    f.run("tap bRegistroEN");
    EXPECT_TRUE(buttonShown());
}

TEST_F(RegistroFixture, AReplyAfterTheSenderWasLeftTouchesNoLaterEntry) {
    toRegistro("ES");
    fill("ana", "ana@example.com", "pw", "pw");
    // The first tap sends, the second leaves and the third only re-enters the form, so the request
    // answered below belongs to the earlier entry.
    f.run("tap bRegistro\ntap bVolver\ntap bRegistro");
    reply(sentTo("registerUser_email3.php")[0], "writing=userUsado");
    // userUsado normally brings a message, so an empty status shows that the late reply was
    // dropped.
    EXPECT_EQ(f.text("status_txt"), "");
    EXPECT_TRUE(buttonShown());
}

}  // namespace
}  // namespace gira
