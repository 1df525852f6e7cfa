// The atlas reader: page and region blocks, the value tables, texture coordinates, malformed text, and
// the attachment loader over an atlas.
#include "skeleton/Atlas.h"

#include "Stubs.h"

#include <gtest/gtest.h>

#include <string>

using namespace skel;
using skel::test::StubTextures;

namespace {

// Parses text from memory with its byte length, so no terminator is needed; dir is the folder for
// the page file names, and the atlas is disposed with the wrapper.
struct AtlasPtr {
    skAtlas* atlas;
    explicit AtlasPtr(const std::string& text, const char* dir = "")
        : atlas(skAtlas_create(text.data(), static_cast<int>(text.size()), dir, nullptr)) {}
    ~AtlasPtr() { skAtlas_dispose(atlas); }
};

// A 100 by 100 page block, so each region pixel coordinate divided by 100 gives its texture
// coordinate.
const char* const kPage = "page.png\nsize: 100,100\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";

// Builds an indented region block. Only rotate, xy and size vary; orig is always 10, 20, offset 0,
// 0 and index -1.
std::string region(const char* name, const char* rotate = "false", const char* xy = "0, 0",
                   const char* size = "10, 20") {
    return std::string(name) + "\n  rotate: " + rotate + "\n  xy: " + xy + "\n  size: " + size +
           "\n  orig: 10, 20\n  offset: 0, 0\n  index: -1\n";
}

} // namespace

TEST(AtlasTest, ReadsTheFixtureAtlas) {
    // The stub serves the two fixture page files at these sizes; live() counts textures loaded and
    // not yet released.
    StubTextures textures({{"fixture.png", {64, 64}}, {"fixture2.png", {16, 16}}});
    {
        skAtlas* atlas = skAtlas_createFromFile(skel::test::skeletonFixture("fixture.atlas").c_str(), nullptr);
        ASSERT_NE(atlas, nullptr);
        // One texture for each of the two pages.
        EXPECT_EQ(textures.live(), 2);
        skAtlasPage* page = atlas->pages;
        EXPECT_STREQ(page->name, "fixture.png");
        EXPECT_EQ(page->format, SK_ATLAS_RGBA8888);
        EXPECT_EQ(page->minFilter, SK_ATLAS_LINEAR);
        EXPECT_EQ(page->uWrap, SK_ATLAS_WRAP_NONE);
        // The second page has no size line: its first value line is the format line.
        skAtlasPage* page2 = page->next;
        ASSERT_NE(page2, nullptr);
        EXPECT_EQ(page2->format, SK_ATLAS_RGBA8888);
        EXPECT_EQ(page2->minFilter, SK_ATLAS_NEAREST);
        EXPECT_EQ(page2->uWrap, SK_ATLAS_REPEAT);
        EXPECT_EQ(page2->vWrap, SK_ATLAS_CLAMP_TO_EDGE);
        EXPECT_EQ(page2->width, 16);

        // Two regions named "red": the first in file order is found.
        skAtlasRegion* red = skAtlas_findRegion(atlas, "red");
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->index, -1);
        EXPECT_FLOAT_EQ(red->maxU, 0.5f);
        skAtlasRegion* green = skAtlas_findRegion(atlas, "green");
        ASSERT_NE(green->splits, nullptr);
        ASSERT_NE(green->pads, nullptr);
        EXPECT_EQ(green->splits[3], 4);
        EXPECT_EQ(green->pads[0], 5);
        EXPECT_TRUE(green->rotate);
        skAtlasRegion* blue = skAtlas_findRegion(atlas, "blue");
        EXPECT_EQ(blue->originalWidth, 40);
        EXPECT_EQ(blue->offsetY, 4);
        EXPECT_EQ(skAtlas_findRegion(atlas, "yellow")->page, page2);
        // Region lookup is case-sensitive.
        EXPECT_EQ(skAtlas_findRegion(atlas, "Red"), nullptr);
        skAtlas_dispose(atlas);
    }
    // Every page texture is released with the atlas.
    EXPECT_EQ(textures.live(), 0);
}

TEST(AtlasTest, ReadsLinesByPositionAndValueCount) {
    StubTextures textures;
    struct Case {
        const char* name;
        std::string text;
        // Expected values are the raw enum numbers, with -1 where a name is not recognised.
        int minFilter, magFilter, uWrap, vWrap;
    };
    // There is no size line, so format is the first value line of the page.
    const std::string header = "p.png\nformat: RGBA8888\n";
    const Case cases[] = {
        {"nearest", header + "filter: Nearest,Nearest\nrepeat: none\n", 0, 0, 0, 0},
        {"mipmap prefix finds the last entry", header + "filter: MipMap,Linear\nrepeat: x\n", 6, 1, 2, 1},
        {"repeat y", header + "filter: Linear,Linear\nrepeat: y\n", 1, 1, 1, 2},
        {"repeat xy counts as x", header + "filter: Linear,Linear\nrepeat: xy\n", 1, 1, 2, 1},
        {"one filter value: the other is unknown", header + "filter: Linear\nrepeat: none\n", 1, -1, 0, 0},
        {"unknown name", header + "filter: Blurry,Linear\nrepeat: none\n", -1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasPtr a(c.text);
        ASSERT_NE(a.atlas, nullptr);
        EXPECT_EQ(a.atlas->pages->minFilter, c.minFilter);
        EXPECT_EQ(a.atlas->pages->magFilter, c.magFilter);
        EXPECT_EQ(a.atlas->pages->uWrap, c.uWrap);
        EXPECT_EQ(a.atlas->pages->vWrap, c.vWrap);
    }
}

TEST(AtlasTest, LineEndsAndSpacingReadTheSame) {
    StubTextures textures({{"page.png", {100, 100}}});
    std::string plain = std::string(kPage) + region("r");
    // Each line end becomes two trailing spaces plus CR LF, so trailing blanks and CR must both be
    // ignored.
    std::string crlf;
    for (char ch : plain) {
        if (ch == '\n') crlf += "  \r\n";
        else crlf += ch;
    }
    // The last newline is dropped, so the final index line ends at the end of the text.
    std::string noFinalNewline = plain.substr(0, plain.size() - 1);
    for (const std::string& text : {plain, crlf, noFinalNewline}) {
        AtlasPtr a(text, "dir");
        ASSERT_NE(a.atlas, nullptr);
        skAtlasRegion* r = skAtlas_findRegion(a.atlas, "r");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, 10);
        EXPECT_EQ(r->index, -1);
        // maxV is (y + height) / page height = (0 + 20) / 100.
        EXPECT_FLOAT_EQ(r->maxV, 0.2f);
    }
}

TEST(AtlasTest, RegionTextureCoordinates) {
    StubTextures textures({{"page.png", {100, 100}}});
    AtlasPtr a(std::string(kPage) + region("plain", "false", "10, 30") + region("turned", "true") +
               region("emptyRotate", "") + region("split", "false") + "");
    ASSERT_NE(a.atlas, nullptr);
    skAtlasRegion* plain = skAtlas_findRegion(a.atlas, "plain");
    // xy 10, 30 and size 10, 20 on the 100 page: min (0.1, 0.3), max ((10 + 10) / 100, (30 + 20) /
    // 100) = (0.2, 0.5).
    EXPECT_FLOAT_EQ(plain->minU, 0.1f);
    EXPECT_FLOAT_EQ(plain->minV, 0.3f);
    EXPECT_FLOAT_EQ(plain->maxU, 0.2f);
    EXPECT_FLOAT_EQ(plain->maxV, 0.5f);
    // Rotated: width and height swap places for the far corner.
    skAtlasRegion* turned = skAtlas_findRegion(a.atlas, "turned");
    EXPECT_TRUE(turned->rotate);
    // Size 10, 20 rotated: maxU uses the height, 20 / 100, and maxV the width, 10 / 100.
    EXPECT_FLOAT_EQ(turned->maxU, 0.2f);
    EXPECT_FLOAT_EQ(turned->maxV, 0.1f);
    // An empty rotate value still reads as rotated.
    EXPECT_TRUE(skAtlas_findRegion(a.atlas, "emptyRotate")->rotate);

    // Positions and sizes as large as an int holds: the far corner is still a number.
    AtlasPtr far(std::string(kPage) + region("far", "false", "2147483647, 99999999999", "2147483647, 5"));
    ASSERT_NE(far.atlas, nullptr);
    EXPECT_FLOAT_EQ(far.atlas->regions->maxU, 2 * 2147483647.0f / 100);
    EXPECT_FLOAT_EQ(far.atlas->regions->minV, 2147483647.0f / 100);
}

TEST(AtlasTest, SplitWithoutPads) {
    StubTextures textures;
    // A split line with no pad line after it, using one-space indentation.
    AtlasPtr a(std::string(kPage) +
               "nine\n rotate: false\n xy: 0, 0\n size: 9, 9\n split: 1, 2, 3, 4\n orig: 9, 9\n offset: 1, 2\n"
               " index: 7\n");
    ASSERT_NE(a.atlas, nullptr);
    skAtlasRegion* nine = a.atlas->regions;
    ASSERT_NE(nine->splits, nullptr);
    // Without a pad line the pads stay null, and the orig, offset and index lines after split are
    // still read.
    EXPECT_EQ(nine->pads, nullptr);
    EXPECT_EQ(nine->originalWidth, 9);
    EXPECT_EQ(nine->offsetY, 2);
    EXPECT_EQ(nine->index, 7);
}

TEST(AtlasTest, MalformedTextFailsWithoutKeepingTextures) {
    StubTextures textures;
    std::string good = std::string(kPage) + region("r");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"three-value position", std::string(kPage) + region("r", "false", "1, 2, 3")},
        {"one-value size", std::string(kPage) + region("r", "false", "0, 0", "10")},
        {"rotate without colon", std::string(kPage) + "r\n rotate false\n"},
        {"format without colon", "p.png\nformat RGBA8888\n"},
        {"repeat without colon", "p.png\nformat: A\nfilter: Linear,Linear\nrepeat none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasPtr a(c.text);
        EXPECT_EQ(a.atlas, nullptr);
        // A failed parse releases any page texture already loaded.
        EXPECT_EQ(textures.live(), 0);
    }
    // Every cut of a good atlas either reads or fails cleanly; a cut inside a block fails.
    for (std::size_t length = 0; length <= good.size(); ++length) {
        AtlasPtr a(good.substr(0, length));
        if (a.atlas) {
            for (skAtlasRegion* r = a.atlas->regions; r; r = r->next) EXPECT_NE(r->name, nullptr);
        }
    }
    EXPECT_EQ(textures.live(), 0);
    // A cut just before the size line leaves a region block unfinished.
    AtlasPtr cutInRegion(good.substr(0, good.find("size: 10")));
    EXPECT_EQ(cutInRegion.atlas, nullptr);
}

TEST(AtlasTest, EmptyTextGivesEmptyAtlasAndMissingFileGivesNone) {
    AtlasPtr empty("");
    ASSERT_NE(empty.atlas, nullptr);
    EXPECT_EQ(empty.atlas->pages, nullptr);
    EXPECT_EQ(empty.atlas->regions, nullptr);
    // A missing file gives no atlas, unlike empty text.
    EXPECT_EQ(skAtlas_createFromFile("/no/such/file.atlas", nullptr), nullptr);
}

TEST(AtlasTest, PageWithoutTextureKeepsRegionsWithoutCoordinates) {
    // The stub reports a zero size, which the test treats as a page without a texture.
    StubTextures textures({{"page.png", {0, 0}}});
    AtlasPtr a(std::string(kPage) + region("r", "false", "10, 30"));
    ASSERT_NE(a.atlas, nullptr);
    EXPECT_EQ(a.atlas->pages->rendererObject, nullptr);
    EXPECT_EQ(a.atlas->pages->width, 0);
    skAtlasRegion* r = skAtlas_findRegion(a.atlas, "r");
    // With no page size the coordinates stay 0 rather than being divided by it.
    EXPECT_EQ(r->minU, 0);
    EXPECT_EQ(r->maxV, 0);
}

TEST(AtlasTest, AttachmentLoaderBindsRegionsOrFails) {
    StubTextures textures({{"page.png", {100, 100}}});
    AtlasPtr a(std::string(kPage) + region("r", "true"));
    skAtlasAttachmentLoader* atlasLoader = skAtlasAttachmentLoader_create(a.atlas);
    skAttachmentLoader* loader = &atlasLoader->super;

    // No skin is passed; the mesh is bound to the rotated region r.
    skAttachment* made = skAttachmentLoader_newAttachment(loader, nullptr, SK_ATTACHMENT_MESH, "m", "r");
    ASSERT_NE(made, nullptr);
    auto* mesh = reinterpret_cast<skMeshAttachment*>(made);
    EXPECT_EQ(mesh->rendererObject, skAtlas_findRegion(a.atlas, "r"));
    EXPECT_TRUE(mesh->regionRotate);
    // regionV2 takes the region's maxV, which for rotated size 10, 20 is 10 / 100.
    EXPECT_FLOAT_EQ(mesh->regionV2, 0.1f);
    skAttachment_dispose(made);

    struct Case {
        const char* name;
        int type;
        const char* path;
        // Each error is split into a fixed prefix in error1 and the offending path or type in
        // error2.
        const char* error1;
        const char* error2;
    };
    const Case cases[] = {
        {"missing region", SK_ATTACHMENT_REGION, "nope", "Region not found: ", "nope"},
        {"missing mesh region", SK_ATTACHMENT_MESH, "gone", "Region not found: ", "gone"},
        {"missing skinned region", SK_ATTACHMENT_SKINNED_MESH, "gone", "Region not found: ", "gone"},
        {"unknown type", 7, "r", "Unknown attachment type: ", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failure returns null and sets both error parts.
        EXPECT_EQ(skAttachmentLoader_newAttachment(loader, nullptr, static_cast<skAttachmentType>(c.type), "x",
                                                   c.path),
                  nullptr);
        EXPECT_STREQ(loader->error1, c.error1);
        EXPECT_STREQ(loader->error2, c.error2);
    }
    // A bounding box needs no region, and a success clears the last error.
    skAttachment* box = skAttachmentLoader_newAttachment(loader, nullptr, SK_ATTACHMENT_BOUNDING_BOX, "b", "nope");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(loader->error1, nullptr);
    skAttachment_dispose(box);
    // The loader is disposed before the atlas, which AtlasPtr releases when the scope ends.
    skAttachmentLoader_dispose(loader);
}
