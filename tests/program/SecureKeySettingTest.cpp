/*
 * Checks that the `secureKey` entry of the settings file replaces the shipped key only when it
 * holds non-empty text; no entry, an empty string or an integer all leave
 * `SecureStore::kShippedKey`. Each case points the data directory at a fresh temporary folder,
 * optionally writes a property-list settings file there, makes the settings store, reads the key,
 * and then tears down the settings store, the file utilities and the data directory so the next
 * case reads its own file.
 */
#include "app/linux/SecureKeySetting.h"

#include "save/SecureStore.h"

#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/UserDefault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(SecureKeySettingTest, TheSettingOverridesTheShippedKeyOnlyWithText) {
    struct Case {
        const char* name;
        const char* entry; // the settings file's entry, or null for none
        std::string expected;
    };
    const Case cases[] = {
        {"absent", nullptr, SecureStore::kShippedKey},
        {"text", "<key>secureKey</key><string>AnotherKey0123456789ab</string>", "AnotherKey0123456789ab"},
        {"empty", "<key>secureKey</key><string></string>", SecureStore::kShippedKey},
        {"a number", "<key>secureKey</key><integer>5</integer>", SecureStore::kShippedKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        gale::FileUtilsApple::setDataDirectory(data.path().string());
        if (c.entry) {
            std::ofstream(data.file(gale::UserDefault::kFileName))
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << c.entry
                << "</dict></plist>\n";
        }
        gale::UserDefault::makeInstance(); // the launch makes the settings store
        EXPECT_EQ(secureKeyFromSettings(), c.expected);
        gale::UserDefault::destroyInstance();
        // Destroying the file utilities as well as the settings store, and clearing the directory
        // next, keeps one case's folder from being seen by the next.
        gale::FileUtils::destroyInstance();
        gale::FileUtilsApple::setDataDirectory("");
    }
}

} // namespace
