/*
 * Caches textures in _textures under a full path or a caller's key, each entry holding one
 * reference. addImage resolves the path, reuses a hit, else takes a prefetched image or reads and
 * decodes the file, and uploads it into a new Texture2D. addImageAsync queues a request for a
 * loader thread, which decodes into a result queue; a scheduled per-frame callback pops one
 * result, turns it into a texture and calls the request's callback, and stays scheduled while
 * _asyncRefCount is above zero. Separate mutexes guard the request queue with its quit flag, the
 * result queue, and writes to the map; the destructor joins the loader before clearing anything.
 */
#include "renderer/TextureCache.h"

#include "core/FileIO.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "renderer/Image.h"
#include "renderer/ImagePrefetch.h"
#include "renderer/Texture2D.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace gale {

namespace {

// Main thread only: the file utilities remember what they resolve.
std::string fullPathOf(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    // Without a file-utilities instance the path resolves to empty, which callers treat as no
    // file.
    return files ? files->fullPathForFilename(path) : std::string();
}

} // namespace

TextureCache::ImageInfo::ImageInfo(std::unique_ptr<AsyncStruct> request, Image* decoded, bool skipped)
    : asyncStruct(std::move(request)), image(decoded), decodeSkipped(skipped) {}

TextureCache::ImageInfo::~ImageInfo() {
    // The image holds an owned reference, dropped here if it is still held.
    if (image) {
        image->release();
    }
}

TextureCache::TextureCache(Scheduler* scheduler, FileReader reader)
    : _scheduler(scheduler), _reader(reader ? std::move(reader) : FileReader(readFileData)) {
    // Keeps the map rehashing once entries outnumber buckets.
    _textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache() {
    // The loader is joined first, so it no longer touches the queues or the map when they are
    // cleared below.
    waitForQuit();
    // The callback is scheduled only while requests are outstanding.
    if (_asyncRefCount > 0 && _scheduler) {
        _scheduler->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this);
    }
    // Queued requests were never decoded; their callbacks never run.
    _asyncStructQueue.clear();
    _imageInfoQueue.clear(); // releases undelivered images
    removeAllTextures();
}

Image* TextureCache::readImage(const std::string& fullPath) const {
    // Called on the main thread and on the loader thread.
    const Data bytes = _reader(fullPath);
    if (bytes.isNull()) {
        log("TextureCache: cannot read %s", fullPath.c_str());
        return nullptr;
    }
    auto* image = new Image();
    // A failed decode drops the creation reference.
    if (!image->initWithImageData(bytes.getBytes(), bytes.getSize())) {
        image->release();
        return nullptr;
    }
    return image;
}

// ---- Synchronous side ----

void TextureCache::insertTexture(const std::string& key, Texture2D* texture) {
    // The scale is set before storing, so every cached texture carries the current factor.
    texture->setContentScaleFactor(_contentScaleFactor);
    // The lock is needed because the loader reads the map under the same mutex.
    std::lock_guard<std::mutex> lock(_texturesMutex);
    _textures.emplace(key, texture);
}

void TextureCache::setContentScaleFactor(float scale) {
    // The negated comparison also refuses NaN.
    if (!(scale > 0.0f)) {
        log("TextureCache: content scale factor %f refused", static_cast<double>(scale));
        return;
    }
    _contentScaleFactor = scale;
    // Cached textures are updated too, so their content sizes follow at once.
    for (auto& [key, texture] : _textures) {
        if (texture) {
            texture->setContentScaleFactor(scale);
        }
    }
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = fullPathOf(path);
    if (fullPath.empty()) {
        log("TextureCache: no file for \"%s\"", path.c_str());
        return nullptr;
    }
    // An entry holding null counts as a miss and is loaded again.
    if (auto it = _textures.find(fullPath); it != _textures.end() && it->second) {
        return it->second;
    }
    // A file decoded ahead is not read again (one that failed there was logged there).
    Image* image = nullptr;
    ImagePrefetch* prefetch = ImagePrefetch::installed();
    // When nothing was prefetched for the path, the file is read and decoded here.
    if (prefetch == nullptr || !prefetch->take(fullPath, image)) {
        image = readImage(fullPath);
    }
    if (!image) {
        return nullptr;
    }
    auto* texture = new Texture2D();
    Texture2D* result = nullptr;
    if (texture->initWithImage(image)) {
        insertTexture(fullPath, texture); // the creation reference becomes the cache's
        result = texture;
    } else {
        log("TextureCache: cannot make a texture of %s", fullPath.c_str());
        texture->release();
    }
    // The decoded image is released whether or not the upload worked.
    image->release();
    return result;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    // The key is used exactly as given; a hit returns the cached texture even when a different
    // image is passed.
    if (auto it = _textures.find(key); it != _textures.end()) {
        return it->second;
    }
    if (!image) {
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        log("TextureCache: cannot make a texture for the key \"%s\"", key.c_str());
        texture->release();
        return nullptr;
    }
    insertTexture(key, texture);
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = _textures.find(key); it != _textures.end()) {
        return it->second;
    }
    // Falls back to the resolved name, so a short name finds a texture cached by its full path.
    if (auto it = _textures.find(fullPathOf(key)); it != _textures.end()) {
        return it->second;
    }
    return nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end()) {
        it = _textures.find(fullPathOf(key));
    }
    if (it == _textures.end()) {
        return;
    }
    // The pointer is saved because the iterator is gone after the erase.
    Texture2D* texture = it->second;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures.erase(it);
    }
    if (texture) {
        texture->release();
    }
}

void TextureCache::removeAllTextures() {
    // The map is swapped out under the lock and the textures released outside it, so the mutex is
    // not held during the releases.
    std::unordered_map<std::string, Texture2D*> textures;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        textures.swap(_textures);
    }
    for (auto& entry : textures) {
        if (entry.second) {
            entry.second->release();
        }
    }
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string buffer;
    std::uint64_t totalBytes = 0;
    for (const auto& [key, texture] : _textures) {
        if (!texture) {
            continue;
        }
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        // 64 bits: a 16384 x 16384 texture at 32 bits per pixel needs 2^33 bits.
        const std::uint64_t bits = static_cast<std::uint64_t>(texture->getPixelsWide()) * bpp *
                                   static_cast<std::uint64_t>(texture->getPixelsHigh());
        // For example, 1024 x 1024 at 32 bits per pixel is 33554432 bits, 4194304 bytes, and the
        // line shows 4096 KB.
        totalBytes += bits / 8;
        char line[4096];
        // A key longer than the buffer is cut off by snprintf.
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", key.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bits / 8192));
        buffer += line;
    }
    char total[4096];
    std::snprintf(total, sizeof(total), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f)));
    buffer += total;
    return buffer;
}

std::string TextureCache::getDescription() const {
    return formatString("<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
}

// ---- Asynchronous side ----

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    const std::string fullPath = fullPathOf(path);
    // A hit calls the callback at once, without the loader or the count.
    if (auto it = _textures.find(fullPath); !fullPath.empty() && it != _textures.end() && it->second) {
        if (callback) {
            callback(it->second);
        }
        return;
    }
    // Without a scheduler nothing could deliver, so the callback gets null at once.
    if (!_scheduler) {
        log("TextureCache: no scheduler to deliver \"%s\"", path.c_str());
        if (callback) {
            callback(nullptr);
        }
        return;
    }

    // The loader starts lazily; _needQuit is reset under its mutex so a loader restarted after
    // waitForQuit does not exit at once.
    if (!_loadingThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
            _needQuit = false;
        }
        _loadingThread = std::thread(&TextureCache::loadImage, this);
    }
    // Scheduled only when the count goes from 0 to 1: every frame, not paused.
    if (_asyncRefCount == 0) {
        _scheduler->schedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this, 0.0f, false);
    }
    // Incremented once per request and decremented once per delivery.
    ++_asyncRefCount;

    auto request = std::make_unique<AsyncStruct>(AsyncStruct{fullPath, callback});
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue.push_back(std::move(request));
    }
    // Notified after the lock is released.
    _sleepCondition.notify_one();
}

bool TextureCache::isCachedLocked(const std::string& fullPath) const {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    return _textures.find(fullPath) != _textures.end();
}

void TextureCache::loadImage() {
    for (;;) {
        std::unique_ptr<AsyncStruct> request;
        {
            std::unique_lock<std::mutex> lock(_asyncStructQueueMutex);
            // The predicate covers spurious wakeups; quit is checked before the queue, so pending
            // requests stay queued.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_asyncStructQueue.empty(); });
            if (_needQuit) {
                return; // requests left in the queue are freed by the destructor
            }
            request = std::move(_asyncStructQueue.front());
            _asyncStructQueue.pop_front();
        }

        // A file already cached, or already decoded and waiting, is not decoded again: its result
        // carries no image and delivery hands over the texture made from the earlier one.
        bool decodeNeeded = !isCachedLocked(request->filename);
        if (decodeNeeded) {
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            // With a single loader taking requests in order, an earlier request for the same file
            // has already been pushed here or delivered, so this scan and the cache check catch
            // it.
            for (const auto& waiting : _imageInfoQueue) {
                if (waiting->asyncStruct->filename == request->filename) {
                    decodeNeeded = false;
                    break;
                }
            }
        }
        // A file that does not load is still delivered (without an image), so its callback runs and
        // the count drops.
        Image* image = decodeNeeded ? readImage(request->filename) : nullptr;
        auto info = std::make_unique<ImageInfo>(std::move(request), image, !decodeNeeded);
        // The lock is held only for the push.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _imageInfoQueue.push_back(std::move(info));
    }
}

// One result is delivered per call, so at most one texture upload happens per frame.
void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    std::unique_ptr<ImageInfo> info;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue.empty()) {
            return;
        }
        info = std::move(_imageInfoQueue.front());
        _imageInfoQueue.pop_front();
    }
    const AsyncStruct* request = info->asyncStruct.get();

    // A file cached meanwhile (by an earlier result or a synchronous load) is handed over as it is.
    Texture2D* texture = nullptr;
    // The cache is checked first; this also serves skipped results whose earlier texture is still
    // cached.
    if (auto it = _textures.find(request->filename); it != _textures.end()) {
        texture = it->second;
    } else if (info->image) {
        texture = new Texture2D();
        // A failed upload delivers null.
        if (texture->initWithImage(info->image)) {
            insertTexture(request->filename, texture);
        } else {
            log("TextureCache: cannot make a texture of %s", request->filename.c_str());
            texture->release();
            texture = nullptr;
        }
    } else if (info->decodeSkipped) {
        // The texture this request was to share was removed before delivery.
        texture = addImage(request->filename);
    }
    // The callback is moved out before the result is freed; the image is then released before the
    // callback runs.
    const std::function<void(Texture2D*)> callback = std::move(info->asyncStruct->callback);
    info.reset(); // releases the image

    // The count drops before the callback runs, so a callback that calls addImageAsync schedules
    // the delivery again if the count reached zero.
    --_asyncRefCount;
    if (_asyncRefCount == 0) {
        _scheduler->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this);
    }
    if (callback) {
        // The callback borrows the texture, or gets null.
        callback(texture);
    }
}

void TextureCache::unbindImageAsync(const std::string& filename) {
    const std::string fullPath = fullPathOf(filename);
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (const auto& info : _imageInfoQueue) {
        // Only the first match is cleared; the result is still delivered and counted, and its
        // texture still cached. Requests still on the request queue are untouched.
        if (info->asyncStruct->filename == fullPath) {
            info->asyncStruct->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    // Results are still delivered and cached; only the callbacks are gone.
    for (const auto& info : _imageInfoQueue) {
        info->asyncStruct->callback = nullptr;
    }
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        // Set under the mutex, so a loader about to sleep sees it.
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // Not joinable when the loader was never started or was already joined.
    if (_loadingThread.joinable()) {
        _loadingThread.join();
    }
}

} // namespace gale
