// ImagePrefetch - decodes image files on worker threads ahead of their first use, so that a launch can
// overlap decoding with work that needs no pictures (starting the services, uploading the first pages).
// The texture cache of the running program takes a prefetched image instead of decoding the file
// again. Whoever knows which pictures come first (the program) starts it and installs it; the engine
// names no file. The public calls are made on one thread (the main one); the workers touch only their
// images.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gale {

class Image;

class ImagePrefetch {
public:
    ImagePrefetch() = default;
    /// Joins the workers and releases every image not taken.
    ~ImagePrefetch();
    ImagePrefetch(const ImagePrefetch&) = delete;
    ImagePrefetch& operator=(const ImagePrefetch&) = delete;

    /// Starts decoding each file on a worker thread of its own. Names resolve through the file
    /// utilities, as the texture cache resolves them; a name without a file, or one already started,
    /// is skipped. The workers are started by one thread of this call's, so the caller pays for one
    /// thread's start, not one per file.
    void start(const std::vector<std::string>& names);
    /// True when the full path was started and not yet taken: `image` is then its decoded image, once
    /// its worker has finished (the caller waits for it and receives the reference), or null when it
    /// did not decode (the worker logged why). False, with `image` untouched, otherwise.
    bool take(const std::string& fullPath, Image*& image);
    /// Joins the workers and releases the images nobody took.
    void clear();

    /// The prefetch the texture cache asks; null (the default) for none. Borrowed: the installer
    /// uninstalls it before it goes.
    static void install(ImagePrefetch* prefetch);
    static ImagePrefetch* installed();

private:
    struct Entry {
        std::string fullPath;
        Image* image = nullptr; // written by the worker before it sets `decoded`
        bool decoded = false;   // under _mutex
        bool taken = false;     // the caller's thread only
    };
    /// Decodes one entry and tells a waiting take().
    void decode(Entry& entry);

    std::mutex _mutex;
    std::condition_variable _decoded;
    std::vector<std::unique_ptr<Entry>> _entries; // changed by the caller's thread only
    std::vector<std::thread> _launchers;          // one a start(): starts its workers and joins them
};

} // namespace gale
