// SecureStore - the player's lasting progress (coins, the last gift's time, games played, the chosen character, the
// locks) as one JSON object enciphered with XXTEA in the file "secure" of the writable folder, and the same bytes in
// "secure.bak". The document loads on first use; every set re-serialises and saves the whole of it to both files. A
// file that does not load is kept aside and "secure.bak" is tried next (and copied as "secure" at once); a backup that
// does not hold "secure"'s bytes is copied from it at once, unless "secure" holds a member of the wrong type (then a
// backup that loads may be the better copy and stays). Members of the wrong type (a number past int's range read as an
// int among them) read as their defaults and are left out of the next save. Main thread only (saves may be written on
// a SaveWriter's thread). JsonCpp stays in the source. A save writes the text and the enciphered bytes into buffers the
// store keeps, so a save of a document of scalar members (as the game's are) allocates nothing once they have grown.
#pragma once

#include "save/SaveFile.h"
#include "save/XxteaCipher.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameClock;
class SaveWriter;
namespace Json {
class Value;
}

class SecureStore {
public:
    /// The save file's name in the writable folder.
    static constexpr const char* kFileName = "secure";
    /// The settings key that may hold another cipher key, and the key the game ships with. Only the
    /// first 16 bytes are used; changing the shipped one makes every existing save unreadable.
    static constexpr const char* kKeySetting = "secureKey";
    static constexpr const char* kShippedKey = "Tq7vWz3KpR9mXc2LbN5eHd";

    /// The members the game keeps here (the one table of them; the type each is read as is in the source).
    static constexpr const char* kCoinsKey = "coins";       // int
    static constexpr const char* kLastGiftKey = "lastGift"; // 64-bit: seconds since 1970, 0 for never
    static constexpr const char* kPlayedKey = "played";     // int
    static constexpr const char* kThemeKey = "theme";       // int
    /// "lock_<id>" (bool) for the characters that can be locked, kFirstLockId to kLastLockId.
    static constexpr int kFirstLockId = 2;
    static constexpr int kLastLockId = 21;
    static std::string lockKey(int id);

    enum class Writes {
        NOW,           // every save writes the file before it returns
        IN_BACKGROUND, // every save hands the newest state to a writer thread; `drain` waits for it
    };

    /// `folder` is the writable folder, ending with "/". `key`: the cipher key text (see kShippedKey).
    /// The clock names damaged files kept aside; borrowed, it must outlive the store.
    SecureStore(std::string folder, std::string_view key, const GameClock& clock, Writes writes = Writes::NOW);
    /// Drains the writer: a state handed to it is written before the store goes.
    virtual ~SecureStore();
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    /// The installed store, or null.
    static SecureStore* getInstance();

    /// The member as an int (a whole number in int's range), else the default; any other member of
    /// that name is of the wrong type (logged, and the file kept aside once before it is replaced).
    int getInt(const char* key, int defaultValue);
    /// The member as a 64-bit whole number (times in seconds), else the default.
    std::int64_t getInt64(const char* key, std::int64_t defaultValue);
    /// The member when it is a boolean, else the default.
    bool getBool(const char* key, bool defaultValue);

    /// Each sets the member and saves; the result is the save's (the value stays in memory either way).
    bool setInt(const char* key, int value);
    bool setInt64(const char* key, std::int64_t value);
    bool setBool(const char* key, bool value);
    /// member = getInt(key, 0) + delta, held to int's range; saves; returns the new value.
    int addInt(const char* key, int delta);

    /// Reads "secure", else "secure.bak" (which is then copied as "secure"); beside a "secure" that loads,
    /// a backup that does not hold the same bytes is copied from it (see checkBackup). A file that is
    /// there but does not load is kept aside and logged. Until a file loads or a value is set, each call
    /// looks again. Every get and set calls it.
    void load();
    /// Writes the whole document. False (logged) when it could not be written; the next set tries
    /// again. In the background mode: true once handed over (a failed write is logged and `drain`
    /// reports it).
    virtual bool save();
    /// Waits until the newest state is on disk; true when it is. Call at background and exit.
    bool drain();

    /// Replaces the document with the one that enciphered `bytes` hold; false, changing nothing, when
    /// they do not decipher to a JSON object. Marks the store loaded either way.
    bool loadFromBytes(std::string_view bytes);
    /// The document's enciphered form, as save writes it.
    std::string encode() const;
    /// The document's plain text (the styled JSON).
    std::string text() const;

private:
    struct Document;
    enum class Type;
    static bool holdsType(const Json::Value& value, Type type);
    /// The member when it is of the type its getter takes; null when absent, or when of another type
    /// (then noted by noteMismatch). Loads when needed.
    const Json::Value* member(const char* key, Type type);
    /// Whether the document holds a member the game keeps of a type other than the one it is read as.
    bool holdsWrongMember() const;
    /// Logs a loaded member of the wrong type and drops it; the file it came from is kept aside before
    /// it is next replaced, and a backup holding another good state outlives that save.
    void noteMismatch(const char* key);
    /// Records a member set in this run.
    void noteSet(const char* key);
    bool wasSet(const char* key) const;
    bool writeNow(const std::string& bytes);
    /// Whether enciphered bytes decipher to a JSON object; the document stays as it is.
    bool decodes(std::string_view bytes) const;
    /// After "secure" loaded from fileBytes: a backup that does not hold them is replaced by a copy of
    /// them at once (a damaged one kept aside first), so that two files hold that save again: it may be
    /// a save a kill cut short between the two files. Not when the document holds a member of the wrong
    /// type and the backup loads: that one may be the better copy and is left to the next save.
    void checkBackup(const std::string& fileBytes);
    /// The document's styled text into out (replaced).
    void writeText(std::string& out) const;

    XxteaCipher::Key _key;
    SaveFile _file;
    std::unique_ptr<Document> _document;
    bool _loaded = false;
    std::string _source;            // the file the document came from (fixed once loaded); may be empty
    std::vector<std::string> _keysSet; // members set in this run: theirs is never a loaded mismatch
    // A save's text, its cipher's words and the enciphered bytes (traded with the writer's buffers).
    std::string _text;
    XxteaCipher::Words _words;
    std::string _bytes;
    // Whether the source must be kept aside before it is replaced: 0 no, 1 at the next write, 2 done.
    // Set on the main thread, taken by whichever thread writes.
    std::atomic<int> _sourceAside{0};
    // The file on disk holds a member found to be of the wrong type: the next write must not replace a
    // backup holding another good state. Set on the main thread, taken by whichever thread writes.
    std::atomic<bool> _currentSuspect{false};
    std::unique_ptr<SaveWriter> _writer; // null when saves write at once
};
