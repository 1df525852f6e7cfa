// The share sheet's messaging entry: when it is offered, which items it keeps, and the thumbnail and
// record its send writes.
#include "app/linux/WeixinSessionActivity.h"

#include "bridge/DeviceServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

using gale::bridge::DeviceServices;
using gale::bridge::DeviceSettings;

namespace {

// Builds a `width` by `height` RGBA image whose every byte is 200, or null when allocation or
// initialisation fails; callers assert on it. The size is widened to `std::size_t` before
// multiplying so a large width times height cannot overflow `int`.
gale::RefPtr<gale::Image> solidImage(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    // The `nothrow` form gives null rather than throwing when allocation fails, which the next
    // line checks.
    auto image = gale::RefPtr<gale::Image>::adopt(new (std::nothrow) gale::Image());
    // Four bytes per pixel at 8 bits per component, so the length passed is exactly width * height
    // * 4.
    if (!image || !image->initWithRawData(pixels.data(), static_cast<std::int64_t>(pixels.size()), width, height, 8)) {
        return nullptr;
    }
    return image;
}

// Only the two messaging flags are set; every other field of `DeviceSettings` keeps its default.
DeviceSettings messaging(bool installed, bool api) {
    DeviceSettings settings;
    settings.messagingInstalled = installed;
    settings.messagingApiSupported = api;
    return settings;
}

// The thumbnail is always 160 wide and its height keeps the picture's ratio, scaling down or up:
// 320 x 480 gives 160 x 240, and 80 x 40 is enlarged to 160 x 80.
TEST(WeixinSessionActivityTest, ThumbnailsAre160WideWithThePicturesAspect) {
    struct Case {
        int w, h, tw, th;
    };
    constexpr Case kCases[] = {{320, 480, 160, 240}, {1000, 500, 160, 80}, {160, 160, 160, 160}, {80, 40, 160, 80}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        gale::RefPtr<gale::Image> image = solidImage(c.w, c.h);
        ASSERT_TRUE(image);
        gale::RefPtr<gale::Image> thumb = WeixinSessionActivity::makeThumbnail(*image);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->getWidth(), c.tw);
        EXPECT_EQ(thumb->getHeight(), c.th);
        // The source is a single colour, so the first byte of the thumbnail must still be 200
        // after scaling.
        EXPECT_EQ(thumb->getData()[0], 200); // the colour survives the scaling
    }
}

// The entry is offered only when messaging is installed, its API is supported and the items
// include an image or a URL; text alone is not enough, and default settings offer nothing.
TEST(WeixinSessionActivityTest, OfferedOnlyWithMessagingAndAnImageOrUrl) {
    gale::test::TempDir data;
    const std::vector<ActivityItem> textAndUrl = {{ActivityItem::Kind::TEXT, "t", nullptr},
                                                  {ActivityItem::Kind::URL, "https://example.org", nullptr}};
    const std::vector<ActivityItem> textOnly = {{ActivityItem::Kind::TEXT, "t", nullptr}};
    struct Case {
        const char* name;
        DeviceSettings settings;
        const std::vector<ActivityItem>* items;
        bool offered;
    };
    const Case kCases[] = {{"text and url", messaging(true, true), &textAndUrl, true},
                           {"text only", messaging(true, true), &textOnly, false},
                           {"not installed", messaging(false, true), &textAndUrl, false},
                           {"no requests", messaging(true, false), &textAndUrl, false},
                           {"defaults", DeviceSettings{}, &textAndUrl, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh `DeviceServices` per case carries that case's settings; its three trailing
        // arguments are null here.
        DeviceServices services(data.path().string(), c.settings, nullptr, nullptr, nullptr);
        WeixinSessionActivity activity(services);
        EXPECT_EQ(activity.canPerformWithActivityItems(*c.items), c.offered);
    }
}

// When several items share a kind, the later one wins: the title is the second text and the image
// is the 320 x 480 picture, so the recorded thumbnail is 160 x 240 rather than one made from the
// 10 x 10 image.
TEST(WeixinSessionActivityTest, TheLastItemOfEachKindIsSentWithAThumbnail) {
    gale::test::TempDir data;
    DeviceServices services(data.path().string(), messaging(true, true), nullptr, nullptr, nullptr);
    WeixinSessionActivity activity(services);
    activity.prepareWithActivityItems({{ActivityItem::Kind::TEXT, "first", nullptr},
                                       {ActivityItem::Kind::IMAGE, "", solidImage(10, 10)},
                                       {ActivityItem::Kind::TEXT, "second", nullptr},
                                       {ActivityItem::Kind::IMAGE, "", solidImage(320, 480)}});
    EXPECT_EQ(activity.title(), "second");
    ASSERT_NE(activity.image(), nullptr);
    EXPECT_EQ(activity.image()->getWidth(), 320);
    EXPECT_TRUE(activity.performActivity());
    // `lastRecord()` is the path of the record the send wrote; the assertions then search its text
    // for quoted fields.
    ASSERT_FALSE(activity.lastRecord().empty());
    const std::string record = gale::test::readFile(activity.lastRecord());
    EXPECT_NE(record.find(R"("scene":"0")"), std::string::npos);
    EXPECT_NE(record.find(R"("description":"second")"), std::string::npos);
    EXPECT_NE(record.find(R"("thumbnailSize":"160x240")"), std::string::npos);

    // Without a picture the message still goes, with its description only.
    WeixinSessionActivity plain(services);
    // A URL alone still passes the offer check, but with no image the written record has no
    // thumbnail field at all.
    plain.prepareWithActivityItems({{ActivityItem::Kind::URL, "https://example.org", nullptr}});
    EXPECT_TRUE(plain.performActivity());
    EXPECT_EQ(gale::test::readFile(plain.lastRecord()).find("thumbnail"), std::string::npos);
}

} // namespace
