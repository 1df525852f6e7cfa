// A paragraph label against the floor of its work. The floor is a program of our own on FreeType and
// HarfBuzz alone: the same font file at the same size shapes the same text, every glyph is placed,
// lines are broken at spaces to 300 pixels and centred, and each glyph with an image gets its quad
// (position, colour, texture coordinates) in a vertex array. Glyph images are rasterised into an
// atlas before timing, as the label's letters are prepared before timing.
//
// BM_LabelFloor and BM_LabelLayout time each side alone (for profiles). BM_LabelOverFloor runs both
// alternately in one process (label block, floor block, then the other way round) and reports the
// medians of the blocks' thread CPU times and their ratio, for 50, 500 and 2,000 characters.
#include "core/Types.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "ParagraphText.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace gale;

// Compares the engine Label's paragraph layout with a minimal layout built on FreeType and
// HarfBuzz that shapes, wraps greedily at spaces, centres and builds one quad per visible glyph.
// FloorLayout owns the FreeType library and face, the HarfBuzz font and buffer, and a table of
// glyph metrics and atlas places indexed by glyph index. prepare fills that table, and layout
// reads it, so layout must follow prepare for the same text. ParagraphLabel starts a director,
// holds a retained Label, and purges the director when destroyed. Every benchmark alternates two
// paragraphs, so each layout receives a string different from the previous one.
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 16;
constexpr float kLineWidth = 300.0f;
// Side of the square atlas in pixels; u and v are pen positions divided by it, so a glyph placed
// at pen x 256 gets u = 0.5.
constexpr int kPage = 512;

using bench::paragraph;

// Uses the thread's CPU time rather than wall time, so time the thread spends off the CPU is not
// counted in a block.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes the vector by value, so sorting leaves the caller's samples unchanged. For {1, 3, 2, 9} it
// sorts to {1, 2, 3, 9}, middle is 2, and it returns (2 + 3) / 2 = 2.5. An empty vector gives 0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/// FreeType and HarfBuzz alone: shape, place, break, centre, build quads.
class FloorLayout {
public:
    // FT_New_Memory_Face reads from the caller's buffer, so _fontBytes must outlive the face. On
    // any failure the constructor returns with _font still null, so ok() is false, and the
    // destructor's null checks release whatever was created. A char size of 16 * 64 in 26.6 fixed
    // point at 72 dpi makes one point one pixel.
    FloorLayout() {
        std::ifstream file(kFont, std::ios::binary);
        _fontBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (_fontBytes.empty() || FT_Init_FreeType(&_library) != 0 ||
            FT_New_Memory_Face(_library, reinterpret_cast<const FT_Byte*>(_fontBytes.data()),
                               static_cast<FT_Long>(_fontBytes.size()), 0, &_face) != 0 ||
            FT_Set_Char_Size(_face, kFontSize * 64, kFontSize * 64, 72, 72) != 0) {
            return;
        }
        _font = hb_ft_font_create_referenced(_face);
        _buffer = hb_buffer_create();
        // Size metrics are 26.6 fixed point, and the shift drops the fraction: a height of 1216
        // becomes 19 pixels.
        _lineHeight = static_cast<float>(_face->size->metrics.height >> 6);
        _ascender = static_cast<float>(_face->size->metrics.ascender >> 6);
        // One slot per glyph index, because after hb_shape each info's codepoint holds the glyph
        // index, not a character.
        _glyphs.resize(static_cast<std::size_t>(_face->num_glyphs));
    }
    ~FloorLayout() {
        if (_buffer) {
            hb_buffer_destroy(_buffer);
        }
        if (_font) {
            hb_font_destroy(_font);
        }
        if (_face) {
            FT_Done_Face(_face);
        }
        if (_library) {
            FT_Done_FreeType(_library);
        }
    }
    FloorLayout(const FloorLayout&) = delete;
    FloorLayout& operator=(const FloorLayout&) = delete;

    bool ok() const { return _font != nullptr; }

    /// Rasterises the text's glyphs into the atlas (untimed, as the label's letters are prepared).
    void prepare(const std::string& text) {
        // Glyphs already prepared, or failing to load, are skipped, so preparing a second text
        // only handles glyphs that are new to it. Glyphs are packed row by row with a 1-pixel gap.
        // One that would cross the 512-pixel edge, for example pen x 500 with width 15, starts a
        // new row one line height lower. The final reserves size the vectors from this text, so
        // timed layouts of it need not grow them.
        shape(text);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(_buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            Glyph& glyph = _glyphs[infos[i].codepoint];
            if (glyph.prepared || FT_Load_Glyph(_face, infos[i].codepoint, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) != 0) {
                continue;
            }
            const FT_Bitmap& bitmap = _face->glyph->bitmap;
            glyph.prepared = true;
            glyph.left = static_cast<float>(_face->glyph->bitmap_left);
            glyph.top = static_cast<float>(_face->glyph->bitmap_top);
            glyph.width = static_cast<float>(bitmap.width);
            glyph.height = static_cast<float>(bitmap.rows);
            if (_penX + glyph.width > kPage) {
                _penX = 0;
                _penY += _lineHeight;
            }
            glyph.u = _penX / kPage;
            glyph.v = _penY / kPage;
            _penX += glyph.width + 1;
        }
        _quads.reserve(text.size());
        _x.reserve(text.size());
        _lines.reserve(text.size() / 8 + 1);
    }

    /// One layout of the text; returns the number of quads built.
    std::size_t layout(const std::string& text) {
        shape(text);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(_buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(_buffer, &count);

        // Pen positions in pixels, and greedy lines broken after the last space that fits.
        _x.resize(count);
        _lines.clear();
        float pen = 0.0f;
        float lineStart = 0.0f;
        unsigned first = 0;
        unsigned lastSpace = count; // none in this line
        for (unsigned i = 0; i < count; ++i) {
            const float x = pen + static_cast<float>(positions[i].x_offset) / 64.0f;
            _x[i] = x;
            pen += static_cast<float>(positions[i].x_advance) / 64.0f;
            if (text[infos[i].cluster] == ' ') {
                lastSpace = i;
                continue;
            }
            const Glyph& glyph = _glyphs[infos[i].codepoint];
            if (x + glyph.left + glyph.width - lineStart > kLineWidth && lastSpace != count && lastSpace > first) {
                _lines.push_back({first, lastSpace, _x[lastSpace] - lineStart});
                first = lastSpace + 1;
                lineStart = _x[first];
                lastSpace = count;
            }
        }
        // The last line runs to the end and its width includes the final glyph's advance.
        _lines.push_back({first, count, pen - lineStart});
        float widest = 0.0f;
        for (const Line& line : _lines) {
            widest = std::max(widest, line.width);
        }

        // Centred lines, one quad per glyph with an image.
        _quads.clear();
        // y grows upward. top starts at lines times line height and drops one line height per
        // line. The shift moves a line's first pen to zero, then right by half the spare width:
        // widest 300, width 280 and first x 1000 give 10 - 1000 = -990.
        float top = static_cast<float>(_lines.size()) * _lineHeight;
        const Color4B white(255, 255, 255, 255);
        const float texel = 1.0f / kPage;
        for (const Line& line : _lines) {
            const float shift = (widest - line.width) / 2.0f - _x[line.first];
            for (unsigned i = line.first; i < line.end; ++i) {
                const Glyph& glyph = _glyphs[infos[i].codepoint];
                // Zero-width glyphs, such as spaces or glyphs never prepared, get no quad, so the
                // count returned can be below the glyph count.
                if (glyph.width == 0.0f) {
                    continue;
                }
                const float x1 = _x[i] + shift + glyph.left;
                const float y2 = top - _ascender + glyph.top;
                const float x2 = x1 + glyph.width;
                const float y1 = y2 - glyph.height;
                // Atlas v grows downward, so the bottom corners take v2 and the top corners take
                // the glyph's v.
                const float u2 = glyph.u + glyph.width * texel;
                const float v2 = glyph.v + glyph.height * texel;
                V3F_C4B_T2F_Quad& quad = _quads.emplace_back();
                quad.bl = {Vec3(x1, y1, 0), white, Tex2F(glyph.u, v2)};
                quad.br = {Vec3(x2, y1, 0), white, Tex2F(u2, v2)};
                quad.tl = {Vec3(x1, y2, 0), white, Tex2F(glyph.u, glyph.v)};
                quad.tr = {Vec3(x2, y2, 0), white, Tex2F(u2, glyph.v)};
            }
            top -= _lineHeight;
        }
        return _quads.size();
    }

    std::size_t lineCount() const { return _lines.size(); }

private:
    // Pixel metrics of a rendered glyph: left and top are bitmap bearings, and u and v are its
    // top-left corner in the atlas, in atlas units.
    struct Glyph {
        bool prepared = false;
        float left = 0, top = 0, width = 0, height = 0, u = 0, v = 0;
    };
    // Half-open glyph range [first, end) and its width in pixels, from the first glyph's pen to
    // the break.
    struct Line {
        unsigned first;
        unsigned end;
        float width;
    };

    // The whole text is added with item offset 0, so cluster values are byte offsets into text,
    // which layout uses to spot spaces. Direction, script and language are set explicitly rather
    // than guessed, so every call shapes the same way.
    void shape(const std::string& text) {
        hb_buffer_clear_contents(_buffer);
        hb_buffer_add_utf8(_buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_set_direction(_buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(_buffer, HB_SCRIPT_LATIN);
        hb_buffer_set_language(_buffer, hb_language_from_string("en", 2));
        hb_shape(_font, _buffer, nullptr, 0);
    }

    std::string _fontBytes;
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
    hb_font_t* _font = nullptr;
    hb_buffer_t* _buffer = nullptr;
    float _lineHeight = 0.0f;
    float _ascender = 0.0f;
    float _penX = 0.0f;
    float _penY = 0.0f;
    std::vector<Glyph> _glyphs; // by glyph index
    // Per-layout scratch kept between calls: pen x per shaped glyph, the lines, and the quads,
    // reused so timed layouts reuse their capacity.
    std::vector<float> _x;
    std::vector<Line> _lines;
    std::vector<V3F_C4B_T2F_Quad> _quads;
};

/// The label of LabelBench's paragraphs: TrueType at 16, wrapped at 300 points, centred.
class ParagraphLabel {
public:
    // The director is started before the label is created. If creation fails, _label stays null
    // and the destructor still purges the director.
    explicit ParagraphLabel(benchmark::State& state) {
        test::startDirectorWithGLView(Size(64, 64));
        _label = Label::createWithTTF("", kFont, kFontSize, Size::ZERO, TextHAlignment::CENTER);
        if (!_label) {
            state.SkipWithError("no DejaVu Sans");
            return;
        }
        _label->retain();
        _label->setMaxLineWidth(kLineWidth);
    }
    ~ParagraphLabel() {
        if (_label) {
            _label->release();
        }
        test::purgeDirector();
    }
    ParagraphLabel(const ParagraphLabel&) = delete;
    ParagraphLabel& operator=(const ParagraphLabel&) = delete;

    bool ok() const { return _label != nullptr; }
    // The content size is read right after setString, so the layout work happens inside the call
    // being timed.
    void layout(const std::string& text) {
        _label->setString(text);
        benchmark::DoNotOptimize(_label->getContentSize());
    }
    int lines() { return _label->getStringNumLines(); }

private:
    Label* _label = nullptr;
};

// Both texts are prepared, so every glyph either one uses is in the table before timing starts.
void BM_LabelFloor(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    FloorLayout floor;
    if (!floor.ok()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::string texts[2] = {paragraph(length, 'L'), paragraph(length, 'T')};
    floor.prepare(texts[0]);
    floor.prepare(texts[1]);
    int which = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floor.layout(texts[which]));
        which ^= 1;
    }
    state.counters["lines"] = static_cast<double>(floor.lineCount());
}

// The untimed layout uses texts[1] and the loop starts with texts[0], so even the first timed call
// changes the string.
void BM_LabelLayout(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    bench::BenchSurface surface(state, 64, 64);
    if (!surface.ok()) {
        return;
    }
    ParagraphLabel label(state);
    if (!label.ok()) {
        return;
    }
    const std::string texts[2] = {paragraph(length, 'L'), paragraph(length, 'T')};
    label.layout(texts[1]); // letters prepared, records and quads at their size
    int which = 0;
    for (auto _ : state) {
        label.layout(texts[which]);
        which ^= 1;
    }
    state.counters["lines"] = label.lines();
}

// perBlock is 160 for 50 characters, 16 for 500 and 4 for 2,000. All are even, so each block lays
// out both texts equally often. Each state iteration runs one block per side and swaps their order
// next time, so neither side always runs first. Both sides get one untimed layout beforehand.
void BM_LabelOverFloor(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    bench::BenchSurface surface(state, 64, 64);
    if (!surface.ok()) {
        return;
    }
    ParagraphLabel label(state);
    FloorLayout floor;
    if (!label.ok() || !floor.ok()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::string texts[2] = {paragraph(length, 'L'), paragraph(length, 'T')};
    floor.prepare(texts[0]);
    floor.prepare(texts[1]);
    label.layout(texts[1]);
    floor.layout(texts[1]);
    const int perBlock = std::max(2, 8000 / length); // an even count: both texts alike on both sides
    std::vector<double> labelTimes;
    std::vector<double> floorTimes;
    auto labelBlock = [&] {
        const double start = threadSeconds();
        for (int i = 0; i < perBlock; ++i) {
            label.layout(texts[i & 1]);
        }
        // Stores the mean seconds per layout for this block, and the medians are taken over these
        // block means.
        labelTimes.push_back((threadSeconds() - start) / perBlock);
    };
    auto floorBlock = [&] {
        const double start = threadSeconds();
        for (int i = 0; i < perBlock; ++i) {
            benchmark::DoNotOptimize(floor.layout(texts[i & 1]));
        }
        floorTimes.push_back((threadSeconds() - start) / perBlock);
    };
    bool labelFirst = true;
    for (auto _ : state) {
        if (labelFirst) {
            labelBlock();
            floorBlock();
        } else {
            floorBlock();
            labelBlock();
        }
        labelFirst = !labelFirst;
    }
    const double labelMedian = median(labelTimes);
    const double floorMedian = median(floorTimes);
    state.counters["label_us"] = labelMedian * 1e6;
    state.counters["floor_us"] = floorMedian * 1e6;
    // A ratio above 1 means the label needs more CPU time per layout than the floor. A zero floor
    // median yields 0 rather than a division by zero.
    state.counters["ratio"] = floorMedian > 0.0 ? labelMedian / floorMedian : 0.0;
    state.counters["lines"] = label.lines();
}

} // namespace

BENCHMARK(BM_LabelFloor)->Arg(50)->Arg(500)->Arg(2000)->ArgName("chars")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelLayout)->Arg(50)->Arg(500)->Arg(2000)->ArgName("chars")->Unit(benchmark::kMicrosecond);
// Reported in milliseconds, since each iteration runs two whole blocks; the per-layout figures are
// in the microsecond counters.
BENCHMARK(BM_LabelOverFloor)->Arg(50)->Arg(500)->Arg(2000)->ArgName("chars")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
