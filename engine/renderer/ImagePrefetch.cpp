#include "renderer/ImagePrefetch.h"

#include "core/FileUtils.h"
#include "renderer/Image.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace gale {

namespace {
std::atomic<ImagePrefetch*> g_installed{nullptr};
} // namespace

ImagePrefetch::~ImagePrefetch() { clear(); }

void ImagePrefetch::start(const std::vector<std::string>& names) {
    FileUtils* files = FileUtils::getInstance();
    std::vector<Entry*> batch;
    for (const std::string& name : names) {
        std::string fullPath = files != nullptr ? files->fullPathForFilename(name) : std::string();
        const bool started = std::any_of(_entries.begin(), _entries.end(),
                                         [&fullPath](const auto& entry) { return entry->fullPath == fullPath; });
        if (fullPath.empty() || started) {
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->fullPath = std::move(fullPath);
        batch.push_back(entry.get());
        _entries.push_back(std::move(entry));
    }
    if (batch.empty()) {
        return;
    }
    // Starting a thread costs the caller a fraction of a millisecond, longer while the ones already
    // started fault in their first pages; one launcher thread takes that off the caller.
    auto launch = [this, batch] {
        std::vector<std::thread> workers;
        workers.reserve(batch.size());
        for (Entry* entry : batch) {
            try {
                workers.emplace_back([this, entry] { decode(*entry); });
            } catch (const std::system_error&) {
                decode(*entry); // no thread to be had: decoded here, in turn
            }
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    try {
        _launchers.emplace_back(launch);
    } catch (const std::system_error&) {
        launch();
    }
}

void ImagePrefetch::decode(Entry& entry) {
    auto* image = new Image();
    if (!image->initWithImageFileThreadSafe(entry.fullPath)) {
        image->release();
        image = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        entry.image = image;
        entry.decoded = true;
    }
    _decoded.notify_all();
}

bool ImagePrefetch::take(const std::string& fullPath, Image*& image) {
    auto found = std::find_if(_entries.begin(), _entries.end(), [&fullPath](const auto& entry) {
        return entry->fullPath == fullPath && !entry->taken;
    });
    if (found == _entries.end()) {
        return false;
    }
    Entry& entry = **found;
    std::unique_lock<std::mutex> lock(_mutex);
    _decoded.wait(lock, [&entry] { return entry.decoded; });
    // The entry stays, taken and without its image, so a second start of the path does nothing.
    entry.taken = true;
    image = std::exchange(entry.image, nullptr);
    return true;
}

void ImagePrefetch::clear() {
    for (std::thread& launcher : _launchers) {
        launcher.join();
    }
    _launchers.clear();
    for (const auto& entry : _entries) {
        if (entry->image != nullptr) {
            entry->image->release();
        }
    }
    _entries.clear();
}

void ImagePrefetch::install(ImagePrefetch* prefetch) { g_installed.store(prefetch); }

ImagePrefetch* ImagePrefetch::installed() { return g_installed.load(); }

} // namespace gale
