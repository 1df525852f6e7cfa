// contact_sheet - draws the game's resources headless through the engine into PNG pages for a look
// by eye: every frame of every sheet, the loose images, one pose of every skeleton animation and every
// particle system a moment after it starts. Each page is a grid of cells on alternating grey squares;
// out/contact/index.txt names what sits in each cell.
//
// Usage: contact_sheet [RESOURCE_DIR [OUT_DIR]]   (defaults: resources, out/contact)
#include "core/FileUtils.h"
#include "core/Mat4.h"
#include "renderer/HeadlessGLContext.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "skeleton/Animation.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachment.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"
#include "skeleton/Slot.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace gale;

// Side of every page in pixels. The renderbuffers, the viewport, the GL view and writePage's read
// all use it, so one read takes the whole page.
constexpr int kPage = 1024;

// Absolute and ending in a slash, because loadSkeleton appends file stems to it directly; g_out
// may stay relative.
std::string g_root;
std::string g_out;
// renderPages appends each page's file name and the captions of its cells here as it builds them.
std::ofstream g_index;

// One grid cell. Its caption goes to index.txt, and add is called once, while the page's scene is
// being built.
struct Cell {
    std::string caption;
    // Adds the cell's content to the scene, centred in the box (x, y, w, h) with y up.
    std::function<void(Scene*, const Rect&)> add;
};

// The pixel bytes are made once; every background box draws this 4 x 4 opaque white texture,
// stretched and tinted.
Texture2D* whiteTexture() {
    static const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    return test::textureFromPixels("/contact_white", 4, 4, white);
}

void addBox(Scene* scene, const Rect& box, bool dark) {
    // Anchored at the lower-left corner so the box origin is the sprite's corner; the 4-pixel
    // texture is scaled to the box, e.g. 170.67 / 4 gives a scale of 42.67.
    Sprite* back = Sprite::createWithTexture(whiteTexture(), Rect(0, 0, 4, 4));
    back->setAnchorPoint(Vec2(0, 0));
    back->setPosition(box.origin);
    back->setScaleX(box.size.width / 4);
    back->setScaleY(box.size.height / 4);
    back->setColor(dark ? Color3B(70, 76, 92) : Color3B(110, 118, 136));
    // Order -100 keeps the box behind the cell content, which is added at the default order.
    scene->addChild(back, -100);
}

bool writePage(const std::string& name) {
    // GL returns rows from the bottom of the frame up, so the frame is read as is and then
    // flipped: row y of topFirst is row 1023 - y of the read.
    std::vector<std::uint8_t> bottomFirst(std::size_t(kPage) * kPage * 4);
    // Rows packed with no padding, so they match the 4096-byte row stride used for the flip.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kPage, kPage, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    std::vector<std::uint8_t> topFirst(bottomFirst.size());
    const std::size_t row = std::size_t(kPage) * 4;
    for (int y = 0; y < kPage; ++y) {
        std::memcpy(&topFirst[std::size_t(y) * row], &bottomFirst[std::size_t(kPage - 1 - y) * row], row);
    }
    Image image;
    // A failure to wrap or save the pixels returns false; renderPages prints it and goes on with
    // the next page.
    if (!image.initWithRawData(topFirst.data(), std::int64_t(topFirst.size()), kPage, kPage, 8, true)) return false;
    return image.saveToFile(g_out + "/" + name + ".png", true);
}

/// Lays the cells out in pages of columns x rows, runs `seconds` of frames on each page and writes it.
void renderPages(const std::string& stem, const std::vector<Cell>& cells, int columns, int rows, float seconds) {
    Director* director = Director::getInstance();
    // Cell size in pixels, fractional when the page does not divide evenly: 6 columns give 170.67
    // each.
    const float w = float(kPage) / columns, h = float(kPage) / rows;
    const int perPage = columns * rows;
    // With 80 cells at 36 per page this makes pages 1 to 3, starting at cells 0, 36 and 72; no
    // cells means no page and no index line.
    for (int first = 0, page = 1; first < int(cells.size()); first += perPage, ++page) {
        // The _N suffix appears only when the cells need more than one page, so a single page is
        // named by the stem alone.
        const std::string name = stem + (cells.size() > std::size_t(perPage) ? "_" + std::to_string(page) : "");
        g_index << name << ".png\n";
        Scene* scene = Scene::create();
        for (int i = first; i < std::min<int>(first + perPage, int(cells.size())); ++i) {
            const int k = i - first, col = k % columns, row = k / columns;
            // Row 0 is the top row, but y counts up from the bottom, so its box starts at 1024 -
            // h.
            Rect box(col * w, kPage - (row + 1) * h, w, h);
            // Dark and light boxes alternate like a chessboard, with the top-left box dark.
            addBox(scene, box, (col + row) % 2 == 0);
            cells[i].add(scene, box);
            g_index << "  [" << row << "," << col << "] " << cells[i].caption << "\n";
        }
        // The first page finds no running scene to replace.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        // Frames step at 1/30 s: 0.1 s gives 3 frames and 0.5 s gives 15, and never fewer than 2.
        test::FrameDriver driver(1.0f / 30.0f);
        const int frames = std::max(2, int(seconds * 30));
        driver.step(frames);
        if (!writePage(name)) std::fprintf(stderr, "contact_sheet: cannot write %s\n", name.c_str());
    }
}

/// A node fitted into the box with a margin: scaled down (never up beyond `maxScale`) and centred.
void fit(Node* node, const Size& size, const Rect& box, float maxScale = 1.0f) {
    // The 8-pixel margin leaves 4 on each side, and max(1, ...) keeps a zero size from dividing by
    // zero. A 300 x 100 sprite in a 170.67 box scales by min(1, 0.54, 1.63) = 0.54.
    const float scale = std::min({maxScale, (box.size.width - 8) / std::max(1.0f, size.width),
                                  (box.size.height - 8) / std::max(1.0f, size.height)});
    node->setScale(scale);
    // The node's position goes to the box centre; where its content sits around that point depends
    // on the node's anchor.
    node->setPosition(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
}

// ---------------------------------------------------------------- sheets and images

std::vector<std::string> framesOf(const std::string& plist) {
    // Keys of the plist's frames dictionary, sorted so the cells come in name order; a plist
    // without that key gives no frames and so no page.
    std::vector<std::string> names;
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(plist);
    if (dict.count("frames")) {
        for (const auto& entry : dict.at("frames").asValueMap()) names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void sheets() {
    const char* plists[] = {"splash", "title_big", "title_small", "main", "ui_big", "ui_small",
                            "theme_default", "theme_night", "theme_desert", "theme_ice", "theme_universe",
                            "theme", "over", "settings"};
    for (const char* stem : plists) {
        const std::string plist = std::string(stem) + ".plist";
        // The frames must be in the cache while renderPages runs, since the cells' add functions
        // look them up by name only then.
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
        std::vector<Cell> cells;
        for (const std::string& frame : framesOf(plist)) {
            // The frame name is captured by value. A name that does not resolve leaves the cell
            // empty but keeps its caption in the index.
            cells.push_back({frame, [frame](Scene* scene, const Rect& box) {
                                 Sprite* s = Sprite::createWithSpriteFrameName(frame);
                                 if (!s) return;
                                 fit(s, s->getContentSize(), box);
                                 scene->addChild(s);
                             }});
        }
        renderPages(std::string("sheet_") + stem, cells, 6, 6, 0.1f);
        // Removed only after the sheet's pages are written, so one sheet's frames do not stay in
        // the cache while the next sheet is drawn.
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
    }
}

void looseImages() {
    const char* files[] = {"splash_bg.png", "board.png", "theme_bg.png", "select_shadow.png", "doll_lights_top.png",
                           "doll_lights_bottom.png", "freegift_bg.png", "hero_bg.png", "hero_share_bg.png",
                           "hero_share_logo.png", "share_bars_cn.png", "share_bars_en.png",
                           "share_noscore_en.jpg", "share_noscore_zh.jpg", "share_small.jpg", "logo.png",
                           "vexbloom.jpg", "ad_vexbloom_zh.jpg", "ad_vexbloom_en.jpg", "ad_tap_brindor.jpg"};
    // Twenty files on a 4 x 5 grid fill exactly one page, named images with no suffix; the names
    // resolve through the search path main sets to the resource root.
    std::vector<Cell> cells;
    for (const char* file : files) {
        std::string name = file;
        cells.push_back({name, [name](Scene* scene, const Rect& box) {
                             Sprite* s = Sprite::create(name);
                             if (!s) return;
                             fit(s, s->getContentSize(), box);
                             scene->addChild(s);
                         }});
    }
    renderPages("images", cells, 4, 5, 0.1f);
}

// ---------------------------------------------------------------- skeletons

void pageCreate(skel::skAtlasPage* page, const char* path) {
    // The page texture comes from the texture cache and is retained for as long as the page holds
    // it, and the page is sized from the texture's pixels. If loading fails, the page gets no
    // texture and posedSkeleton skips its regions.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(path);
    if (!texture) return;
    texture->retain();
    page->rendererObject = texture;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void pageDispose(skel::skAtlasPage* page) {
    // Drops the retain taken in pageCreate.
    if (page->rendererObject) static_cast<Texture2D*>(page->rendererObject)->release();
}

struct SkeletonFiles {
    // Both are kept to be disposed at exit; data is null when the JSON could not be read.
    skel::skAtlas* atlas = nullptr;
    skel::skSkeletonData* data = nullptr;
};

std::vector<SkeletonFiles> g_loaded; // kept until the end: the cells' sprites use the page textures

skel::skSkeletonData* loadSkeleton(const std::string& stem) {
    SkeletonFiles files;
    // A missing atlas returns null and keeps nothing.
    files.atlas = skel::skAtlas_createFromFile((g_root + stem + ".atlas").c_str(), nullptr);
    if (!files.atlas) return nullptr;
    skel::skSkeletonJson* json = skel::skSkeletonJson_create(files.atlas);
    files.data = skel::skSkeletonJson_readSkeletonDataFile(json, (g_root + stem + ".json").c_str());
    // A read error is printed, but the atlas is still kept so main disposes it; the null data is
    // returned and the callers skip it.
    if (json->error) std::fprintf(stderr, "contact_sheet: %s: %s\n", stem.c_str(), json->error);
    skel::skSkeletonJson_dispose(json);
    g_loaded.push_back(files);
    return files.data;
}

/// The skeleton posed at `time` of the animation as sprites, one per region attachment, under a node
/// whose origin is the skeleton's.
Node* posedSkeleton(skel::skSkeletonData* data, skel::skAnimation* animation, float time) {
    // Each call poses a new skeleton instance, so cells sharing one data never disturb each other.
    // The instance is disposed at the end, and only the sprites placed and tinted from it remain.
    Node* root = test::GroupNode::create();
    skel::skSkeleton* skeleton = skel::skSkeleton_create(data);
    if (animation) skel::skAnimation_apply(animation, skeleton, -1, time, 0, nullptr); // every key up to time
    // Bone world transforms must be current before the attachment vertices are computed from them.
    skel::skSkeleton_updateWorldTransform(skeleton);
    // Slots are walked in draw order and each sprite gets order i, so later slots draw on top.
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        skel::skSlot* slot = skeleton->drawOrder[i];
        // Only region attachments become sprites; every other attachment type is skipped.
        if (!slot->attachment || slot->attachment->type != skel::SK_ATTACHMENT_REGION) continue;
        auto* region = reinterpret_cast<skel::skRegionAttachment*>(slot->attachment);
        auto* atlasRegion = static_cast<skel::skAtlasRegion*>(region->rendererObject);
        auto* texture = static_cast<Texture2D*>(atlasRegion->page->rendererObject);
        if (!texture) continue;
        // Four corners, each as x then y.
        float v[8];
        skel::skRegionAttachment_computeWorldVertices(region, slot->bone, v);
        const float w = float(atlasRegion->width), h = float(atlasRegion->height);
        Sprite* sprite = Sprite::createWithTexture(
            texture, Rect(float(atlasRegion->x), float(atlasRegion->y), w, h), atlasRegion->rotate != 0);
        // Corners bottom-left, upper-left, upper-right, bottom-right: the sprite's axes follow them.
        Mat4 m;
        // The quad's bottom edge over the region width becomes the sprite's x axis, its left edge
        // over the height becomes the y axis, and the bottom-left corner becomes the translation.
        // A 100 x 50 region drawn unrotated at (10, 20) gives axes (1, 0) and (0, 1) and
        // translation (10, 20).
        m.m[0] = (v[6] - v[0]) / w;
        m.m[1] = (v[7] - v[1]) / w;
        m.m[4] = (v[2] - v[0]) / h;
        m.m[5] = (v[3] - v[1]) / h;
        m.m[12] = v[0];
        m.m[13] = v[1];
        // Skeleton and slot tints multiply in the range 0 to 1 and are then scaled to bytes: 1.0
        // times 0.5 gives 127.
        const float r = skeleton->r * slot->r, g = skeleton->g * slot->g, b = skeleton->b * slot->b;
        sprite->setColor(Color3B(std::uint8_t(r * 255), std::uint8_t(g * 255), std::uint8_t(b * 255)));
        sprite->setOpacity(std::uint8_t(skeleton->a * slot->a * 255));
        root->addChild(sprite, i);
        sprite->setNodeToParentTransform(m); // after the setters above, which would rebuild it
    }
    skel::skSkeleton_dispose(skeleton);
    return root;
}

void skeletons() {
    const char* keys[] = {"random", "luke", "McDonald", "captain", "greenguy", "ironman", "thor", "viking",
                          "esquimau", "mario", "mummy", "pharoah", "panda", "snake", "pirate", "sailor",
                          "astronaut", "DarthVader", "sumo", "penguin", "wukong"};
    std::vector<Cell> cells;
    for (const char* key : keys) {
        // Hero skeletons live under heros/; one that fails to load gets no cells.
        skel::skSkeletonData* data = loadSkeleton(std::string("heros/") + key);
        if (!data) continue;
        // The setup pose: with no animation, posedSkeleton applies nothing.
        cells.push_back({std::string(key) + " setup pose", [data](Scene* scene, const Rect& box) {
                             Node* n = posedSkeleton(data, nullptr, 0);
                             // Fitted to a fixed 520 x 420 instead of measured bounds, so all
                             // heroes get the same scale for a given box: in a 128-pixel box that
                             // is min(1, 120/520, 120/420) = 0.23. The node is then lowered to 30%
                             // of the box height.
                             fit(n, Size(520, 420), box);
                             n->setPositionY(box.origin.y + box.size.height * 0.3f);
                             scene->addChild(n);
                         }});
        for (int i = 0; i < data->animationsCount; ++i) {
            skel::skAnimation* animation = data->animations[i];
            // The middle of the animation, where most of them show their pose.
            const float time = animation->duration * 0.5f;
            // Captions carry std::to_string of the time, e.g. @0.500000 for a one-second
            // animation.
            cells.push_back({std::string(key) + " " + animation->name + " @" + std::to_string(time),
                             [data, animation, time](Scene* scene, const Rect& box) {
                                 Node* n = posedSkeleton(data, animation, time);
                                 fit(n, Size(520, 420), box);
                                 n->setPositionY(box.origin.y + box.size.height * 0.3f);
                                 scene->addChild(n);
                             }});
        }
    }
    // An 8 x 8 grid, 64 cells to a page.
    renderPages("skeletons", cells, 8, 8, 0.1f);

    std::vector<Cell> machines;
    // These two load from the resource root itself, not from heros/.
    for (const char* stem : {"doll", "gift"}) {
        skel::skSkeletonData* data = loadSkeleton(stem);
        if (!data) continue;
        for (int i = 0; i < data->animationsCount; ++i) {
            skel::skAnimation* animation = data->animations[i];
            // Two poses per animation, at 45% and at 90% of its length.
            const float times[] = {animation->duration * 0.45f, animation->duration * 0.9f};
            for (float time : times) {
                machines.push_back({std::string(stem) + " " + animation->name + " @" + std::to_string(time),
                                    [data, animation, time, stem = std::string(stem)](Scene* scene, const Rect& box) {
                                        Node* n = posedSkeleton(data, animation, time);
                                        const bool doll = stem == "doll";
                                        fit(n, doll ? Size(620, 820) : Size(360, 560), box);
                                        scene->addChild(n);
                                    }});
            }
        }
    }
    // A 5 x 4 grid, 20 cells to a page.
    renderPages("machines", machines, 5, 4, 0.1f);
}

// ---------------------------------------------------------------- particles

void particles() {
    // Eight systems on a 4 x 2 grid make one page. It runs for 0.5 s (15 frames), so each system
    // has been emitting for a while before the read.
    const char* names[] = {"rush_effect", "elec_smoke", "box_knock", "fireworks_1",
                           "fireworks_2", "fireworks_3", "fireworks_4", "new_hero"};
    std::vector<Cell> cells;
    for (const char* name : names) {
        std::string path = std::string("particle/") + name + ".plist";
        cells.push_back({path, [path](Scene* scene, const Rect& box) {
                             ParticleSystemQuad* system = ParticleSystemQuad::create(path);
                             if (!system) return;
                             // new_hero sits at 95% of the box height; every other system sits at
                             // the centre.
                             system->setPosition(box.origin.x + box.size.width / 2,
                                                 box.origin.y + box.size.height * (path.find("new_hero") !=
                                                                                           std::string::npos
                                                                                       ? 0.95f
                                                                                       : 0.5f));
                             system->setScale(0.5f);
                             scene->addChild(system);
                         }});
    }
    renderPages("particles", cells, 4, 2, 0.5f);
}

} // namespace

int main(int argc, char** argv) {
    // Made absolute, with a trailing slash for the stems that get appended to it.
    g_root = std::filesystem::absolute(argc > 1 ? argv[1] : "resources").string() + "/";
    g_out = argc > 2 ? argv[2] : "out/contact";
    // The index is opened before any page is drawn, because renderPages writes to it throughout.
    std::filesystem::create_directories(g_out);
    g_index.open(g_out + "/index.txt");

    // Without a headless context nothing can be drawn, so the tool stops with status 1.
    auto context = HeadlessGLContext::create();
    if (!context) {
        std::fprintf(stderr, "contact_sheet: no headless GLES2 context\n");
        return 1;
    }
    // An off-screen frame buffer one page in size, with RGBA8 colour and one packed depth-stencil
    // buffer attached at both the depth and the stencil points.
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kPage, kPage);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kPage, kPage);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "contact_sheet: frame buffer incomplete\n");
        return 1;
    }
    glViewport(0, 0, kPage, kPage);
    glClearColor(0.1f, 0.1f, 0.14f, 1);

    // The director's view matches the page, so scene coordinates equal pixels. The search paths
    // point at the resource root, and the atlas hooks are set before any skeleton loads, so every
    // atlas page goes through pageCreate.
    test::startDirectorWithGLView(Size(kPage, kPage));
    FileUtils::getInstance()->setSearchPaths({g_root});
    skel::skTextureHooks hooks{pageCreate, pageDispose};
    skel::skAtlas_setTextureHooks(&hooks);

    // Each group draws its own pages, and each renderPages call replaces the running scene.
    sheets();
    looseImages();
    skeletons();
    particles();

    // Skeleton data and atlases are freed only after every page is written, because cell sprites
    // use the atlas page textures; data may be null after a failed read.
    for (SkeletonFiles& files : g_loaded) {
        if (files.data) skel::skSkeletonData_dispose(files.data);
        skel::skAtlas_dispose(files.atlas);
    }
    skel::skAtlas_setTextureHooks(nullptr);
    // The director goes before the frame buffer it drew into is deleted.
    test::purgeDirector();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    std::printf("contact_sheet: pages and index.txt in %s\n", g_out.c_str());
    return 0;
}
