// SpriteFrameCache - the process-wide store of sprite frames by name, filled from sprite-sheet
// property lists (layouts 0 to 3 of the usual packing tool) and queried by sprites. Format 3 sheets
// may give a frame further names (aliases), followed one level deep. Main thread only; depends on
// the file utilities, the director's texture cache and SpriteFrame.
#pragma once

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"

#include <string>
#include <unordered_set>

namespace gale {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    /// The cache, made at start-up by makeInstance.
    static SpriteFrameCache* getInstance();
    /// Makes the empty cache unless it is made; the live one (null only when memory runs out).
    static SpriteFrameCache* makeInstance();
    /// Releases the cache with all its frames; does nothing when there is none.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    /// Reads the sheet once per caller-given name and adds its frames on its texture: the texture
    /// named by "metadata"/"textureFileName" (relative to the sheet), else the sheet's name with its
    /// extension replaced by ".png" (".png" appended when it has none). A name that resolves to no
    /// file, a sheet whose "frames" is missing or not a dictionary or whose format is not 0 to 3, or a
    /// texture that cannot be loaded adds nothing and is not recorded, so a later call tries again.
    void addSpriteFramesWithFile(const std::string& plist);
    /// Adds the frames of a parsed sheet on `texture` (each frame retains it). A name already cached
    /// keeps its frame; an entry that is not a dictionary, or any entry of a format outside 0 to 3, is
    /// skipped; a sheet whose "frames" is missing or not a dictionary adds nothing.
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);

    /// Removes the frames named in the sheet and forgets that it was loaded; an unreadable or empty
    /// sheet changes nothing.
    void removeSpriteFramesFromFile(const std::string& plist);
    /// Removes the cached frames whose names are keys of the dictionary's "frames"; aliases stay.
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);

    /// The frame stored under `name`; else the frame named by the alias `name` (one level only); else
    /// null. Borrowed.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

private:
    template <class>
    friend class Service;
    SpriteFrameCache() = default;
    /// False, adding nothing, when the sheet has no "frames" dictionary or its format is not 0 to 3.
    bool addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases; // alias -> string Value holding a frame name
    std::unordered_set<std::string> _loadedFileNames; // sheet names exactly as the callers passed them
};

} // namespace gale
