/*
 * Checks the five guitar pages: what each offers for the cash in hand, and what a purchase changes
 * in the profile, the saved record and the requests sent. Tests set up a player, read a page
 * through Shop::page() and tap its buy button. A guest's purchase goes to the record alone, while
 * an account's sends one request and does not wait for the reply.
 */
#include <gtest/gtest.h>

#include "net/RequestId.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

// A guest (or account) on the shop's pages.
struct Shop {
    ShellFixture f;
    void guestWithCash(double cash, const std::string& idioma = "ES") {
        f.startAsGuest("Ana", idioma);
        f.shell.profile().putCash(cash);
    }
    // Sums up guitar k's page, counted from 1, as one string to compare. The page is entered anew
    // on each call, so cash must be set before it. The owned panel is looked at first; otherwise
    // the label of mCompra is either KO, with its refusal text, or the language of the offer.
    std::string page(int k) {
        f.shell.gotoScreen(screen::kItems.at(static_cast<std::size_t>(k - 1)));
        if (f.shown("mComprado")) return "owned";
        auto* compra = f.shell.screen().findAs<Clip>("mCompra");
        if (compra->currentLabel() == "KO") return "KO:" + f.text("mCompra.tInfo");
        return "buy:" + compra->currentLabel();
    }
};

// Shop stands apart from the gtest fixture so that a plain TEST can build a new one for each case
// in a loop.
struct ShopFixture : ::testing::Test, Shop {};

TEST_F(ShopFixture, NewGuestOwnsGuitarOneAndCannotPayTheOthers) {
    guestWithCash(0);
    EXPECT_EQ(page(1), "owned");
    // The refusal says how much more the page asks for.
    const char* const missing[] = {"500", "700", "1000", "5000"};
    // Guitar 2 takes missing[0]. With no cash at all, the amount missing is the whole price.
    for (int k = 2; k <= 5; ++k) {
        EXPECT_EQ(page(k), std::string("KO:No tienes suficiente dinero\rTe faltan ") +
                               missing[k - 2] + " \u20ac")
            << k;
    }
}

TEST(ShopPrices, CashEqualToThePriceIsEnough) {
    struct Case {
        double cash;
        int guitar;
        const char* expected;
    };
    // Each price is tried at or just below its edge: 500 buys guitar 2, 499 is $1 short. For
    // guitar 5, 5000 - 2 leaves $4,998, written with a comma in English.
    for (const Case c :
         {Case{500, 2, "buy:EN"}, Case{499, 2, "KO:You don't have enough money\rYou need $1 more"},
          Case{700, 3, "buy:EN"}, Case{999, 4, "KO:You don't have enough money\rYou need $1 more"},
          Case{2, 5, "KO:You don't have enough money\rYou need $4,998 more"},
          Case{5000, 5, "buy:EN"}}) {
        Shop s;
        s.guestWithCash(c.cash, "EN");
        EXPECT_EQ(s.page(c.guitar), c.expected) << c.cash << " for guitar " << c.guitar;
    }
}

TEST_F(ShopFixture, GuestPurchaseWritesTheRecordAndStaysBought) {
    guestWithCash(1000);
    ASSERT_EQ(page(3), "buy:ES");
    ASSERT_EQ(f.run("tap mCompra.bComprar"), 0);
    EXPECT_FALSE(f.shown("mCompra"));
    EXPECT_TRUE(f.shown("mComprado"));
    EXPECT_EQ(f.shell.profile().items[2], Value(1.0));
    EXPECT_EQ(f.record.get("items")->list()[2], Value(1.0));
    EXPECT_EQ(*f.record.get("cash"), Value(300.0));
    EXPECT_TRUE(f.scriptedHttp.requests.empty());  // a guest's purchase sends nothing
    EXPECT_EQ(page(3), "owned");
    // A cheaper guitar after a dearer one still costs its price.
    f.shell.profile().putCash(200);
    // The first purchase left 1000 - 700 = 300; adding 200 gives exactly the 500 this guitar
    // costs, so buying it ends at 0.
    ASSERT_EQ(page(2), "buy:ES");
    f.run("tap mCompra.bComprar");
    EXPECT_EQ(f.shell.profile().cash, 0);
}

TEST_F(ShopFixture, AccountPurchaseSendsOneRequestWithKeyAndPrice) {
    f.startToMenu1("EN");
    f.shell.profile().putUser("cuenta");
    f.shell.profile().cash = 5000;
    ASSERT_EQ(page(5), "buy:EN");
    f.run("tap mCompra.bBuy");
    ASSERT_EQ(f.scriptedHttp.requests.size(), 1u);
    EXPECT_NE(f.scriptedHttp.requests[0].url.find("saveItems.php"), std::string::npos);
    form::Values sent = form::decode(f.scriptedHttp.requests[0].body);
    EXPECT_EQ(sent["rid"].size(), kRequestIdDigits);  // the write's own id, beside its fields
    // The id has its length checked and is then taken out, so that the rest can be compared as a
    // whole: a field too many fails as well as one missing.
    sent.erase("rid");
    EXPECT_EQ(
        sent,
        (form::Values{{"username", "cuenta"}, {"itemName", "guitarra5"}, {"valuePrice", "5000"}}));
    // Checked before the reply is given: the cash is already spent while the request is still
    // open.
    EXPECT_EQ(f.shell.profile().cash, 0);
    f.scriptedHttp.answer(0, "writing=Error");
    f.run("net");
    EXPECT_TRUE(f.log.contains("Error"));
    EXPECT_EQ(f.shell.profile().items[4], Value(1.0));  // the reply changes nothing
}

}  // namespace
}  // namespace gira
