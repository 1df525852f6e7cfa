// The generated figure the skeleton benchmarks share: 64 bones in a tree, three IK constraints (one
// one-bone, two two-bone), 40 slots (38 regions of 16x16 points, a 100-vertex mesh and a 100-vertex
// skinned mesh) and three animations "a0".."a2" keying rotation, translation and scale of every bone
// with Bezier curves, plus its atlas text (eight 32x32 regions on one 256x256 page).
#pragma once

#include <cstdio>
#include <string>

namespace skel::bench {

// The last three bones, b61 to b63, are the IK targets that the "ik" block names, so kBones must
// stay at least 64 for those names to resolve.
constexpr int kBones = 64;
constexpr int kSlots = 40;
constexpr int kRegions = 8;
constexpr int kMeshVertices = 100;

// %g drops trailing zeros and keeps six significant digits, so 3 prints as "3" and 14/15 as
// "0.933333".
inline std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Bone i hangs under (i - 1) / 2; the last three are IK targets under the root.
inline int parentOf(int bone) {
    // Integer halving gives a binary tree: bones 1 and 2 hang under 0, and bones 59 and 60 under
    // 29.
    return bone >= kBones - 3 ? 0 : (bone - 1) / 2;
}

inline std::string figureAtlas(const std::string& page = "figure.png") {
    std::string text = page + "\nsize: 256,256\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    // Regions sit side by side along the top row, and 8 × 32 fills the 256-point page width
    // exactly; odd-numbered regions are marked rotated.
    for (int i = 0; i < kRegions; ++i) {
        text += "r" + std::to_string(i) + "\n  rotate: " + (i % 2 ? "true" : "false") + "\n  xy: " +
                std::to_string(i * 32) + ", 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n";
    }
    return text;
}

inline std::string keys(int count, const char* value, int salt) {
    std::string text = "[";
    for (int k = 0; k < count; ++k) {
        // Key times spread evenly from 0 to 1, so ten keys step by 1/9; a single key has time 0
        // because the divisor is clamped to 1.
        float time = static_cast<float>(k) / static_cast<float>(count > 1 ? count - 1 : 1);
        // v cycles through -5..5, so angles stay within ±50 and x and y stay within 1 ± 0.25 and 1
        // ± 0.17. For example, k = 1 with salt 0 gives v = 2, angle 20, x 1.1 and y 0.933333.
        float v = static_cast<float>((k * 7 + salt) % 11) - 5;
        if (k) text += ",";
        text += "{\"time\":" + number(time);
        // Any value other than "angle" produces an x/y key.
        if (std::string(value) == "angle") text += ",\"angle\":" + number(v * 10);
        else text += ",\"x\":" + number(1 + v / 20) + ",\"y\":" + number(1 - v / 30);
        text += ",\"curve\":[0.25,0,0.75,1]}";
    }
    return text + "]";
}

inline std::string figureJson(int keysPerTimeline) {
    std::string json = "{\"skeleton\":{\"width\":100,\"height\":200},\"bones\":[";
    for (int i = 0; i < kBones; ++i) {
        if (i) json += ",";
        json += "{\"name\":\"b" + std::to_string(i) + "\"";
        if (i) json += ",\"parent\":\"b" + std::to_string(parentOf(i)) + "\",\"x\":" + number(3 + i % 5) +
                       ",\"y\":" + number(i % 3) + ",\"rotation\":" + number(static_cast<float>(i * 13 % 90));
        json += ",\"length\":8}";
    }
    // Each two-bone chain is a parent and its child (parentOf(7) is 3, parentOf(9) is 4), and k2
    // bends b5 alone.
    json += "],\"ik\":[{\"name\":\"k0\",\"bones\":[\"b3\",\"b7\"],\"target\":\"b61\"},"
            "{\"name\":\"k1\",\"bones\":[\"b4\",\"b9\"],\"target\":\"b62\",\"bendPositive\":false},"
            "{\"name\":\"k2\",\"bones\":[\"b5\"],\"target\":\"b63\",\"mix\":0.5}],\"slots\":[";
    for (int i = 0; i < kSlots; ++i) {
        if (i) json += ",";
        // Slot i sits on bone bi; slots 38 and 39 hold the meshes and the rest cycle through
        // r0..r7.
        std::string attachment = i == 38 ? "mesh" : i == 39 ? "skinned" : "r" + std::to_string(i % kRegions);
        json += "{\"name\":\"s" + std::to_string(i) + "\",\"bone\":\"b" + std::to_string(i) +
                "\",\"attachment\":\"" + attachment + "\"}";
    }
    json += "],\"skins\":{\"default\":{";
    for (int i = 0; i < 38; ++i) {
        std::string name = "r" + std::to_string(i % kRegions);
        // The trailing comma is safe because the s38 entry always follows.
        json += "\"s" + std::to_string(i) + "\":{\"" + name + "\":{\"width\":16,\"height\":16}},";
    }
    std::string vertices, uvs, triangles, weighted;
    for (int v = 0; v < kMeshVertices; ++v) {
        float x = static_cast<float>(v % 10), y = static_cast<float>(v / 10);
        vertices += (v ? "," : "") + number(x) + "," + number(y);
        uvs += (v ? "," : "") + number(x / 10) + "," + number(y / 10);
        // Each vertex is written as 2 followed by entries for bones 1 and 2, both with the
        // vertex's x, y and weight 0.5.
        weighted += std::string(v ? "," : "") + "2,1," + number(x) + "," + number(y) + ",0.5,2," + number(x) + "," +
                    number(y) + ",0.5";
    }
    // The triangle list is a strip: 100 vertices give 98 triangles.
    for (int t = 0; t < kMeshVertices - 2; ++t)
        triangles += (t ? "," : "") + std::to_string(t) + "," + std::to_string(t + 1) + "," + std::to_string(t + 2);
    json += "\"s38\":{\"mesh\":{\"type\":\"mesh\",\"path\":\"r0\",\"vertices\":[" + vertices + "],\"uvs\":[" + uvs +
            "],\"triangles\":[" + triangles + "]}},";
    json += "\"s39\":{\"skinned\":{\"type\":\"skinnedmesh\",\"path\":\"r1\",\"vertices\":[" + weighted +
            "],\"uvs\":[" + uvs + "],\"triangles\":[" + triangles + "]}}}},";
    json += "\"events\":{\"step\":{}},\"animations\":{";
    for (int a = 0; a < 3; ++a) {
        if (a) json += ",";
        json += "\"a" + std::to_string(a) + "\":{\"bones\":{";
        // Each animation keys three timelines for every bone (192), which is 576 across the three
        // tracks.
        for (int b = 0; b < kBones; ++b) {
            if (b) json += ",";
            json += "\"b" + std::to_string(b) + "\":{\"rotate\":" + keys(keysPerTimeline, "angle", a + b) +
                    ",\"translate\":" + keys(keysPerTimeline, "xy", a * 3 + b) +
                    ",\"scale\":" + keys(keysPerTimeline, "xy", a * 5 + b) + "}";
        }
        json += "},\"events\":[{\"time\":0.25,\"name\":\"step\"},{\"time\":0.75,\"name\":\"step\"}]}";
    }
    return json + "}}";
}

} // namespace skel::bench
