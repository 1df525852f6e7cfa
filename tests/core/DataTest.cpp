/*
 * Checks Data, a byte buffer with a size: copy duplicates caller bytes into storage of its own,
 * fastSet adopts a malloc'd buffer and frees the one it held, and move, the move constructor and
 * move assignment hand the buffer over and leave the source null. Size 0, a negative size or null
 * bytes leave null data, and null depends on the size, not on the pointer.
 */
#include "core/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace gale {
namespace {

// Allocates exactly strlen bytes with no terminating zero, so the size always comes from the
// caller; malloc is used because fastSet takes the buffer and frees it later.
unsigned char* mallocText(const char* text) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(std::strlen(text)));
    std::memcpy(bytes, text, std::strlen(text));
    return bytes;
}

std::string contentOf(const Data& data) {
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

TEST(DataTest, CopyDuplicatesBytes) {
    const unsigned char source[] = {1, 2, 3};
    Data data;
    data.copy(source, 3);
    ASSERT_EQ(data.getSize(), 3);
    EXPECT_NE(data.getBytes(), source);
    EXPECT_EQ(std::memcmp(data.getBytes(), source, 3), 0);

    Data copied(data);
    EXPECT_NE(copied.getBytes(), data.getBytes());
    EXPECT_EQ(contentOf(copied), contentOf(data));

    // The source lies inside the buffer being replaced, and the result must still be bytes 2 and
    // 3.
    data.copy(data.getBytes() + 1, 2); // from its own buffer
    EXPECT_EQ(contentOf(data), std::string("\x02\x03", 2));

    Data assigned;
    assigned = copied;
    Data& alias = assigned;
    assigned = alias;
    EXPECT_EQ(contentOf(assigned), contentOf(copied));
}

TEST(DataTest, EmptyCopiesAndSizes) {
    const unsigned char source[] = {9};
    struct Case {
        const char* name;
        const unsigned char* bytes;
        std::int64_t size;
    };
    // Each case starts from one held byte, so the copy must also discard the previous contents,
    // not just refuse the new ones.
    const Case cases[] = {{"size 0", source, 0}, {"negative size", source, -1}, {"null bytes", nullptr, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data data;
        data.copy(source, 1);
        data.copy(c.bytes, c.size);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(data.getBytes(), nullptr);
        EXPECT_EQ(data.getSize(), 0);
    }
    Data fromNull(Data::Null);
    EXPECT_TRUE(fromNull.isNull());
    EXPECT_EQ(fromNull.getBytes(), nullptr);
}

TEST(DataTest, FastSetAdoptsAndFreesThePreviousBuffer) {
    Data data;
    unsigned char* first = mallocText("abc");
    data.fastSet(first, 3);
    EXPECT_EQ(data.getBytes(), first);
    EXPECT_EQ(contentOf(data), "abc");

    data.fastSet(mallocText("de"), 2); // the sanitizer reports the first buffer if it leaks
    EXPECT_EQ(contentOf(data), "de");

    // A buffer with size 0 is kept as given, yet isNull reports true.
    data.fastSet(static_cast<unsigned char*>(std::malloc(4)), 0);
    EXPECT_NE(data.getBytes(), nullptr);
    EXPECT_TRUE(data.isNull()); // a buffer of size 0 is null data

    data.clear();
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0);
}

TEST(DataTest, MoveTransfersTheBuffer) {
    Data source;
    unsigned char* bytes = mallocText("xyz");
    source.fastSet(bytes, 3);

    Data target;
    target.fastSet(mallocText("old"), 3);
    target.move(source); // frees "old"
    EXPECT_EQ(target.getBytes(), bytes);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getBytes(), nullptr);

    // Moving into itself must keep the buffer rather than free it.
    target.move(target);
    EXPECT_EQ(target.getBytes(), bytes);

    Data constructed(std::move(target));
    EXPECT_EQ(constructed.getBytes(), bytes);
    // The moved-from object keeps no size, so nothing further is freed through it.
    EXPECT_EQ(target.getSize(), 0);

    Data assigned;
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getBytes(), bytes);
    EXPECT_EQ(contentOf(assigned), "xyz");
    EXPECT_TRUE(constructed.isNull());
}

} // namespace
} // namespace gale
