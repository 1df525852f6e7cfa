/*
 * Tests CoinWallet over a save folder: the count it reads, the rush and prize thresholds,
 * spending, adding and a damaged save. Each test seeds "coins" through one store opened on the
 * folder and builds the wallet over a second store, as a new process would find it.
 */
#include "model/CoinWallet.h"

#include "../save/SaveTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(CoinWalletTest, RushAndPrizeBoundaries) {
    struct Case {
        int coins;
        bool rush;
        bool prize;
    };
    // Each threshold is straddled: 49/50 for rush and 349/350 for prize, so a wallet holding
    // exactly the price can afford it.
    constexpr Case kCases[] = {{0, false, false},  {49, false, false}, {50, true, false},
                               {349, true, false}, {350, true, true},  {1000, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.coins);
        savetest::SaveFolder f;
        // The temporary store writes the count before the wallet's store opens, so the wallet
        // reads it from disk.
        f.open()->setInt("coins", c.coins);
        auto store = f.open();
        CoinWallet wallet(*store);
        EXPECT_EQ(wallet.getCoins(), c.coins);
        EXPECT_EQ(wallet.canAffordRush(), c.rush);
        EXPECT_EQ(wallet.canAffordPrize(), c.prize);
    }
}

TEST(CoinWalletTest, SpendingSavesTheNewCountAtOnce) {
    savetest::SaveFolder f;
    f.open()->setInt("coins", 400);
    auto store = f.open();
    CoinWallet wallet(*store);
    EXPECT_EQ(wallet.getPrizePrice(), 350);
    EXPECT_EQ(wallet.spendPrize(), 50);
    EXPECT_EQ(wallet.spendRush(), 0);
    EXPECT_FALSE(wallet.canAffordRush());
    EXPECT_EQ(CoinWallet(*f.open()).getCoins(), 0);
}

TEST(CoinWalletTest, OneCoinIsExactlyOneSave) {
    savetest::SaveFolder f;
    auto store = f.open();
    CoinWallet wallet(*store);
    EXPECT_EQ(store->saves, 0); // reading the count writes nothing
    EXPECT_EQ(wallet.add(1), 1);
    EXPECT_EQ(store->saves, 1);
    EXPECT_EQ(CoinWallet(*f.open()).getCoins(), 1);
}

TEST(CoinWalletTest, ADamagedSaveGivesAnEmptyWallet) {
    savetest::SaveFolder f;
    // The folder's "secure" file holds bytes that are not a save, and the wallet then reports 0
    // coins instead of failing.
    gale::test::writeFile(f.file("secure"), "not a save at all");
    auto store = f.open();
    EXPECT_EQ(CoinWallet(*store).getCoins(), 0);
}

} // namespace
