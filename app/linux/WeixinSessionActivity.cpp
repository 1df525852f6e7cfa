/*
 * Provides the share sheet's extra messaging entry. canPerformWithActivityItems offers it only
 * while the device services report the messaging app installed with its API supported, and only
 * for items that hold an image or a URL. prepareWithActivityItems keeps the items' image, URL and
 * text. performActivity then writes the image and a box-averaged thumbnail as JPEG files into the
 * shares folder and records a share message naming them. activityImage chooses the entry's icon by
 * comparing the system version with "8.0".
 */
#include "app/linux/WeixinSessionActivity.h"

#include "app/linux/SystemVersion.h"
#include "bridge/DeviceServices.h"

#include "core/Log.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>

using namespace gale;

std::string WeixinSessionActivity::activityImage(const std::string& systemVersion) {
    // With "13.0", compareVersions returns 1, so the "-8" icon is chosen; "7.1" gets the plain
    // one.
    return compareVersions(systemVersion, "8.0") >= 0 ? "icon_wechat-8" : "icon_wechat";
}

bool WeixinSessionActivity::canPerformWithActivityItems(const std::vector<ActivityItem>& items) const {
    if (!_services.messagingInstalled() || !_services.messagingApiSupported()) {
        return false;
    }
    // One image or URL item is enough; text alone never enables the entry.
    for (const ActivityItem& item : items) {
        if (item.kind == ActivityItem::Kind::IMAGE || item.kind == ActivityItem::Kind::URL) {
            return true;
        }
    }
    return false;
}

void WeixinSessionActivity::prepareWithActivityItems(const std::vector<ActivityItem>& items) {
    for (const ActivityItem& item : items) {
        // A later item of the same kind replaces an earlier one.
        switch (item.kind) {
        case ActivityItem::Kind::IMAGE:
            _image = item.image;
            break;
        case ActivityItem::Kind::URL:
            _url = item.text;
            break;
        case ActivityItem::Kind::TEXT:
            _title = item.text;
            break;
        }
    }
}

void WeixinSessionActivity::thumbnailSize(int width, int height, int& outWidth, int& outHeight) {
    outWidth = kThumbnailWidth;
    // The height keeps the picture's ratio, computed in long long so the product cannot overflow
    // an int; a 640x960 picture gets 1.5 times the width, and a zero width gives height 0, which
    // makeThumbnail refuses.
    outHeight = width > 0 ? static_cast<int>(static_cast<long long>(kThumbnailWidth) * height / width) : 0;
}

RefPtr<Image> WeixinSessionActivity::makeThumbnail(const Image& image) {
    const int w = image.getWidth();
    const int h = image.getHeight();
    const PixelFormat format = image.getRenderFormat();
    // Only RGBA8888 and RGB888 are read; any other format gets 0 channels and no thumbnail.
    const int channels = format == PixelFormat::RGBA8888 ? 4 : format == PixelFormat::RGB888 ? 3 : 0;
    int tw = 0;
    int th = 0;
    thumbnailSize(w, h, tw, th);
    if (channels == 0 || w <= 0 || h <= 0 || tw <= 0 || th <= 0 || image.getData() == nullptr ||
        image.getDataLen() < static_cast<std::int64_t>(w) * h * channels) {
        log("WeixinSessionActivity: no thumbnail of a %dx%d picture in this format", w, h);
        return nullptr;
    }
    const unsigned char* src = image.getData();
    std::vector<unsigned char> out(static_cast<std::size_t>(tw) * th * 4);
    // Each thumbnail pixel is the mean of the source pixels its rectangle covers (at least one).
    for (int y = 0; y < th; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * h / th);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * h / th));
        for (int x = 0; x < tw; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * w / tw);
            // Scaling 10 pixels down to 4 gives the columns 0-2, 2-5, 5-7 and 7-10; when
            // enlarging, max keeps at least one source pixel per cell.
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * w / tw));
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* row = src + (static_cast<std::size_t>(sy) * w + x0) * channels;
                for (int sx = x0; sx < x1; ++sx, row += channels) {
                    for (int c = 0; c < channels; ++c) {
                        sum[c] += row[c];
                    }
                }
            }
            const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            unsigned char* px = &out[(static_cast<std::size_t>(y) * tw + x) * 4];
            for (int c = 0; c < 3; ++c) {
                px[c] = static_cast<unsigned char>(sum[c] / count);
            }
            // An RGB source has no alpha channel, so its thumbnail is opaque.
            px[3] = channels == 4 ? static_cast<unsigned char>(sum[3] / count) : 255;
        }
    }
    auto thumb = RefPtr<Image>::adopt(new (std::nothrow) Image());
    // The source's premultiplied flag is kept, since the averaged channels are in its form.
    if (!thumb || !thumb->initWithRawData(out.data(), static_cast<std::int64_t>(out.size()), tw, th, 8,
                                          image.hasPremultipliedAlpha())) {
        return nullptr;
    }
    return thumb;
}

bool WeixinSessionActivity::performActivity() {
    // Scene "0" matches the "messaging.send 0" call recorded below.
    std::map<std::string, std::string> message{{"service", "messaging"}, {"scene", "0"}, {"description", _title}};
    if (_image) {
        const std::filesystem::path folder = _services.sharesFolder();
        // Both files share this stem, taken from the services' clock.
        const std::string stem = "message-" + std::to_string(_services.now());
        RefPtr<Image> thumb = makeThumbnail(*_image);
        if (thumb) {
            const std::string thumbPath = (folder / (stem + "-thumb.jpg")).string();
            std::error_code error;
            // The error_code form does not throw: if the folder cannot be made, the saves fail and
            // their keys are left out of the message.
            std::filesystem::create_directories(folder, error);
            if (thumb->saveToFile(thumbPath, Image::Format::JPG, true)) {
                message["thumbnail"] = std::filesystem::path(thumbPath).filename().string();
                message["thumbnailSize"] = std::to_string(thumb->getWidth()) + "x" + std::to_string(thumb->getHeight());
            }
        }
        const std::string imagePath = (folder / (stem + ".jpg")).string();
        // The full picture is saved even when no thumbnail could be made.
        if (_image->saveToFile(imagePath, Image::Format::JPG, true)) { // JPEG at full quality
            message["image"] = std::filesystem::path(imagePath).filename().string();
        }
    }
    _lastRecord = _services.recordShare(message, {});
    _services.recordCall("messaging.send 0");
    return true; // finished with success, whatever the send did
}
