// CoinWallet - the one owner of the player's coin count. The count is read from the save store once,
// when the wallet is made, and every change is saved at once under "coins". Prices are fixed: the
// rush 50 coins, a draw of the prize machine 350. Main thread only; depends on the save store.
#pragma once

class SecureStore;

class CoinWallet {
public:
    static constexpr int kRushPrice = 50;
    static constexpr int kPrizePrice = 350;

    /// Reads "coins" (0 when absent or damaged). The store is borrowed and must outlive the wallet.
    explicit CoinWallet(SecureStore& store);

    /// The installed wallet, or null.
    static CoinWallet* getInstance();

    int getCoins() const { return _coins; }
    /// count += delta (no bounds: callers test before spending) and saves it; the new count. A failed
    /// save is logged by the store; the count stays right for the run and the next change saves it.
    int add(int delta);
    bool canAffordRush() const { return _coins >= kRushPrice; }
    bool canAffordPrize() const { return _coins >= kPrizePrice; }
    int getPrizePrice() const { return kPrizePrice; }
    int spendRush() { return add(-kRushPrice); }
    int spendPrize() { return add(-kPrizePrice); }

private:
    SecureStore& _store;
    int _coins;
};
