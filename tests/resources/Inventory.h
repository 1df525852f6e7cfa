// Inventory - every resource the game names: sheets with their frames, loose images, skeletons with
// the animations the game plays, particle systems, sounds and the course archive's entries.
#pragma once

#include <string>
#include <vector>

namespace gale::test {

// Builds stem + i + suffix for each i from from to to, inclusive; the list is empty when from >
// to. For example, numbered("cloud_", 1, 4) gives cloud_1.png through cloud_4.png.
inline std::vector<std::string> numbered(const std::string& stem, int from, int to,
                                         const std::string& suffix = ".png") {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
        names.push_back(stem + std::to_string(i) + suffix);
    }
    return names;
}

// Gives two names per stem, _nor.png then _click.png, in the order the stems are listed.
inline std::vector<std::string> pairs(std::initializer_list<const char*> stems) {
    std::vector<std::string> names;
    for (const char* stem : stems) {
        names.push_back(std::string(stem) + "_nor.png");
        names.push_back(std::string(stem) + "_click.png");
    }
    return names;
}

// Adds more to the end of to, keeping order.
inline void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Character keys in catalogue order; "night" has a picture but wears luke's skeleton.
inline const std::vector<std::string>& characterKeys() {
    // The list is built once on first call; the returned reference stays valid for the program's
    // life.
    static const std::vector<std::string> keys = {
        "random", "luke",   "McDonald", "captain", "greenguy", "ironman", "thor",     "night",
        "viking", "esquimau", "mario",  "mummy",   "pharoah",  "panda",   "snake",    "pirate",
        "sailor", "astronaut", "DarthVader", "sumo", "penguin", "wukong"};
    return keys;
}

// The plist file and every frame name the test expects that sheet to contain.
struct SheetInventory {
    std::string plist;
    std::vector<std::string> frames;
    // The frame whose page every batched frame must share, and those frames (empty: no batch).
    std::string batchKey;
    std::vector<std::string> batched;
};

// Nine fixed names, then eyelid 1-6, elec ball 1-4, wind-a 0-7 and coin animation 2-5, which makes
// 31 frames. main.plist lists them among its frames and also uses them as its batched set.
inline std::vector<std::string> ropeObjectFrames() {
    std::vector<std::string> f = {"box_red.png",      "box_yellow.png",   "box_blue.png",   "box_eye_bg.png",
                                  "box_eye_point.png", "box_red_snow.png", "box_yellow_snow.png",
                                  "box_frame.png",    "coin.png"};
    append(f, numbered("eyelid_", 1, 6));
    append(f, numbered("elec_ball_", 1, 4));
    append(f, numbered("wind-a_", 0, 7));
    append(f, numbered("coin_animation_", 2, 5));
    return f;
}

// Every theme gets the four base frames, and each theme check below adds its own groups. For
// example, "ice" gets the sea groups and viking_ship.png but no clouds, while a theme not named
// here gets only the base four.
inline std::vector<std::string> decorFrames(const std::string& theme) {
    std::vector<std::string> f = {"hill.png", "start_base.png", "line.png", "speedline.png"};
    // The sea group (islands, whales, ripples, boat) covers default, night and ice.
    const bool sea = theme == "default" || theme == "night" || theme == "ice";
    if (theme == "default" || theme == "night" || theme == "desert") append(f, numbered("cloud_", 1, 4));
    if (sea) {
        append(f, numbered("island_day_", 1, 8));
        append(f, numbered("whale_day_", 1, 4));
        append(f, numbered("sea_day_ripple_", 1, 2));
        f.push_back("boat.png");
    }
    if (theme == "default" || theme == "night") append(f, numbered("ship_", 1, 3));
    if (theme == "default") f.push_back("pirate_ship.png");
    if (theme == "ice") f.push_back("viking_ship.png");
    if (theme == "desert") {
        append(f, numbered("p_", 1, 2));
        append(f, numbered("shadow_", 1, 10));
        append(f, numbered("greenland_", 1, 2));
        append(f, numbered("plant_", 1, 5));
    }
    if (theme == "universe") {
        append(f, numbered("deep_", 1, 3));
        append(f, numbered("planet_b_", 1, 5));
        append(f, numbered("small_", 1, 5));
        append(f, numbered("planet_", 1, 2));
        append(f, numbered("meteor_", 1, 2));
        append(f, numbered("r_", 1, 2));
        append(f, numbered("z_", 1, 2));
    }
    return f;
}

inline std::vector<SheetInventory> sheetInventory() {
    std::vector<SheetInventory> sheets;
    // The splash sheet, like every sheet with an empty batchKey, has no shared-page requirement.
    sheets.push_back({"splash.plist",
                      {"splash_top.png", "sub_title.png", "splash_logo.png", "splash_top_left.png",
                       "splash_top_right.png"},
                      "",
                      {}});
    std::vector<std::string> title = {"title_bg_left.png", "title_bg_right.png"};
    append(title, numbered("flag_", 1, 3));
    // The big and small title sheets must hold the same frames, and likewise the two ui sheets
    // below.
    sheets.push_back({"title_big.plist", title, "", {}});
    sheets.push_back({"title_small.plist", title, "", {}});

    std::vector<std::string> main = ropeObjectFrames();
    append(main, {"best_record_line.png", "click_round.png", "help_title_bg.png", "gift_box.png", "hero_box.png",
                  "ad_coin.png", "gift_bg.png"});
    append(main, pairs({"ad_close"}));
    // Only the rope object frames must share box_red.png's page; the other main frames are not
    // batched.
    sheets.push_back({"main.plist", main, "box_red.png", ropeObjectFrames()});

    std::vector<std::string> ui = pairs({"btn_pause", "btn_rush", "btn_daily", "btn_random", "btn_setting", "btn_play",
                                         "btn_theme", "btn_share", "btn_ranking", "btn_rate", "contact_bg"});
    append(ui, {"score_bg.png", "btn_rush_bg.png", "rush_tip_cn.png", "rush_tip_en.png", "daily_tips.png",
                "random_tips.png", "arrow.png"});
    sheets.push_back({"ui_big.plist", ui, "", {}});
    sheets.push_back({"ui_small.plist", ui, "", {}});

    // Each theme sheet requires all its decor frames to share the page of start_base.png.
    for (const char* theme : {"default", "night", "desert", "ice", "universe"}) {
        std::vector<std::string> decor = decorFrames(theme);
        sheets.push_back({std::string("theme_") + theme + ".plist", decor, "start_base.png", decor});
    }

    std::vector<std::string> chooser = pairs({"arrow_l", "arrow_r", "theme_back", "theme_select", "theme_doll",
                                              "doll_btn", "hero_btn_back"});
    append(chooser, {"theme_light.png", "theme_name_bg.png", "theme_select_dis.png", "theme_doll_flicking.png",
                     "doll_lights.png", "doll_gold.png", "doll_gold_g.png", "doll_btn_dis.png",
                     "hero_play_arrow.png"});
    // Each of the 22 keys gets a picture, and all but random and luke also get a _g variant, which
    // makes 42 hero frames.
    for (const std::string& key : characterKeys()) {
        chooser.push_back("heros/" + key + ".png");
        if (key != "random" && key != "luke") chooser.push_back("heros/" + key + "_g.png");
    }
    sheets.push_back({"theme.plist", chooser, "", {}});

    std::vector<std::string> over = pairs({"gv_fb", "gv_tw", "btn_wechat", "btn_qzone", "gv_share", "gv_theme",
                                           "btn_replay", "gv_ranking", "gv_rate"});
    append(over, {"gv_score_bg.png", "gv_high_score_bg.png", "gv_gold_bg.png"});
    sheets.push_back({"over.plist", over, "", {}});

    std::vector<std::string> settings = pairs({"setting_btn", "setting_btn1", "setting_btn2", "setting_btn3",
                                               "btn_help", "rate_ok", "rate_cancel", "btn_back", "about_link"});
    append(settings, {"setting_btn_sound_on.png", "setting_btn_sound_off.png", "setting_btn_music_on.png",
                      "setting_btn_music_off.png", "setting_btn_share.png", "setting_btn_rate.png",
                      "setting_btn_qlvlogo.png"});
    sheets.push_back({"settings.plist", settings, "", {}});
    return sheets;
}

// A file outside any sheet, with the smallest width and height it may have; a minimum of 1 only
// requires that side to be non-empty.
struct LooseImage {
    const char* file;
    int minWidth;
    int minHeight;
};

inline const std::vector<LooseImage>& looseImages() {
    // Built once on first call, like characterKeys.
    static const std::vector<LooseImage> images = {
        {"splash_bg.png", 800, 1},        {"board.png", 700, 600},         {"theme_bg.png", 800, 1732},
        {"select_shadow.png", 1, 1},      {"doll_lights_top.png", 800, 1}, {"doll_lights_bottom.png", 800, 1},
        {"freegift_bg.png", 1, 1},        {"hero_bg.png", 1, 1},           {"hero_share_bg.png", 1, 1},
        {"hero_share_logo.png", 1, 1},    {"share_bars_cn.png", 800, 1},   {"share_bars_en.png", 800, 1},
        {"share_noscore_en.jpg", 1, 1},   {"share_noscore_zh.jpg", 1, 1},  {"share_small.jpg", 1, 1},
        {"logo.png", 1, 1},               {"vexbloom.jpg", 1, 1},          {"ad_vexbloom_zh.jpg", 720, 520},
        {"ad_vexbloom_en.jpg", 720, 520}, {"ad_tap_brindor.jpg", 720, 520},
    };
    return images;
}

} // namespace gale::test
