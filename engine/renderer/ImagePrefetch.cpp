#include "renderer/ImagePrefetch.h"

#include "core/FileUtils.h"
#include "renderer/Image.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace gale {

namespace {
std::atomic<ImagePrefetch*> g_installed{nullptr};
} // namespace

ImagePrefetch::~ImagePrefetch() { clear(); }

void ImagePrefetch::start(const std::vector<std::string>& names) {
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& name : names) {
        std::string fullPath = files != nullptr ? files->fullPathForFilename(name) : std::string();
        const bool started = std::any_of(_entries.begin(), _entries.end(),
                                         [&fullPath](const auto& entry) { return entry->fullPath == fullPath; });
        if (fullPath.empty() || started) {
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->fullPath = std::move(fullPath);
        Entry* target = entry.get();
        target->worker = std::thread([target] {
            auto* image = new Image();
            if (image->initWithImageFileThreadSafe(target->fullPath)) {
                target->image = image;
            } else {
                image->release();
            }
        });
        _entries.push_back(std::move(entry));
    }
}

bool ImagePrefetch::take(const std::string& fullPath, Image*& image) {
    auto found = std::find_if(_entries.begin(), _entries.end(), [&fullPath](const auto& entry) {
        return entry->fullPath == fullPath && entry->worker.joinable();
    });
    if (found == _entries.end()) {
        return false;
    }
    Entry& entry = **found;
    entry.worker.join();
    // The entry stays, joined and without its image, so a second start of the path does nothing.
    image = std::exchange(entry.image, nullptr);
    return true;
}

void ImagePrefetch::clear() {
    for (const auto& entry : _entries) {
        if (entry->worker.joinable()) {
            entry->worker.join();
        }
        if (entry->image != nullptr) {
            entry->image->release();
            entry->image = nullptr;
        }
    }
    _entries.clear();
}

void ImagePrefetch::install(ImagePrefetch* prefetch) { g_installed.store(prefetch); }

ImagePrefetch* ImagePrefetch::installed() { return g_installed.load(); }

} // namespace gale
