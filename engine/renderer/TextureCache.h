// TextureCache - shares textures: one per file (under its full path) or per caller-chosen key. A name
// is resolved to its full path once, on the main thread, through the file utilities; the bytes are
// then read through the file reader the cache was given. Its background loader reads and decodes
// image files on a worker thread; the decoded images become textures on the main thread, one per
// frame, from a per-frame call on the scheduler it was given (the director's). Textures and GL calls
// stay on the main thread.
#pragma once

#include "core/Data.h"
#include "core/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace gale {

class Image;
class Scheduler;
class Texture2D;

class TextureCache : public Ref {
public:
    /// Reads the whole file at a full path; null Data when it cannot. The loader thread calls it too, so
    /// it must touch no main-thread state (the file-utilities instance among it).
    using FileReader = std::function<Data(const std::string& fullPath)>;

    /// The scheduler delivers asynchronous loads; it is borrowed and must outlive the cache's
    /// scheduled call (the director unschedules everything before it destroys the cache). Without
    /// one, asynchronous loads call back at once with null. The reader reads every image file; without
    /// one, the plain file read of core (readFileData) does.
    explicit TextureCache(Scheduler* scheduler = nullptr, FileReader reader = {});
    /// Stops and joins the loader, drops undelivered results and releases every cached texture.
    ~TextureCache() override;

    /// The texture of the file, loaded and cached under its full path on first use. Null (nothing
    /// cached) when the name resolves to no file, the file does not decode, or the upload fails. The
    /// cache holds the reference; the caller borrows.
    Texture2D* addImage(const std::string& path);
    /// The texture cached under the key, else one made from the image and cached under the key
    /// exactly as given. Null (nothing cached) when the image is null or the upload fails. The image
    /// is borrowed and not kept.
    Texture2D* addImage(Image* image, const std::string& key);

    /// Decodes the file on the loader thread; on a later frame the callback (may be empty) receives the
    /// texture, or null when the file could not be loaded. A file already cached is handed over at once.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    /// Clears the callback of the first decoded, undelivered result for the file.
    virtual void unbindImageAsync(const std::string& filename);
    /// Clears the callbacks of every decoded, undelivered result.
    virtual void unbindAllImageAsync();

    /// The texture under the key, or under the key's full path; null when neither is cached. Borrowed.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// Releases the texture under the key (or its full path); nothing when neither is cached.
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();

    /// Pixels per point for the textures this cache makes (and holds): their content size in points
    /// follows it. The director sets its own; 1 until set. Not positive: refused (logged).
    void setContentScaleFactor(float scale);
    float getContentScaleFactor() const { return _contentScaleFactor; }

    /// One line per texture (key, references, GL name, size, bits per pixel, KB) and a total line.
    std::string getCachedTextureInfo() const;
    std::string getDescription() const;

    /// Asks the loader to finish and joins it. Requests not yet decoded are dropped undelivered.
    void waitForQuit();

private:
    struct AsyncStruct {
        std::string filename; // full path
        std::function<void(Texture2D*)> callback;
    };
    struct ImageInfo {
        ImageInfo(std::unique_ptr<AsyncStruct> request, Image* decoded, bool skipped);
        ~ImageInfo(); // releases the image
        ImageInfo(const ImageInfo&) = delete;
        ImageInfo& operator=(const ImageInfo&) = delete;

        std::unique_ptr<AsyncStruct> asyncStruct;
        Image* image = nullptr; // owned reference; null when the file could not be decoded
        // Not decoded because the file was cached or waiting already; should that texture be gone by
        // delivery, the file is loaded there instead.
        bool decodeSkipped = false;
    };

    /// The image decoded from the file at fullPath, read through the reader; null (logged) when the
    /// file cannot be read or decoded. Any thread.
    Image* readImage(const std::string& fullPath) const;
    void loadImage();
    void addImageAsyncCallBack(float dt);
    /// Stores the texture under the key (the cache takes over the caller's reference); main thread.
    void insertTexture(const std::string& key, Texture2D* texture);
    bool isCachedLocked(const std::string& fullPath) const;

    Scheduler* _scheduler; // borrowed; may be null
    const FileReader _reader; // called on the main thread and on the loader thread
    float _contentScaleFactor = 1.0f; // pixels per point

    std::thread _loadingThread; // started by the first asynchronous request that misses the cache
    // The request queue, the quit flag and the loader's sleep share one mutex, so a request or a quit
    // arriving between the loader's empty check and its sleep is never missed.
    std::deque<std::unique_ptr<AsyncStruct>> _asyncStructQueue;
    std::mutex _asyncStructQueueMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false; // guarded by _asyncStructQueueMutex

    std::deque<std::unique_ptr<ImageInfo>> _imageInfoQueue;
    mutable std::mutex _imageInfoMutex;

    int _asyncRefCount = 0; // main thread: requests accepted and not yet delivered

    // Written on the main thread only, under _texturesMutex; the loader reads it under the mutex.
    std::unordered_map<std::string, Texture2D*> _textures; // each holds one reference
    mutable std::mutex _texturesMutex;
};

} // namespace gale
