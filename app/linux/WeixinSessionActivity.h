// WeixinSessionActivity - the share sheet's extra entry that sends the shared picture to a contact of
// the social-messaging platform. On Linux the sheet and the platform are stand-ins: the entry is offered
// only when the messaging settings say the application is installed and accepts requests, and sending
// writes a message record (scene 0) with a JPEG thumbnail and the picture into the shares folder.
#pragma once

#include "core/RefPtr.h"
#include "renderer/Image.h"

#include <string>
#include <vector>

namespace gale::bridge {
class DeviceServices;
}

/// One item of a share sheet.
struct ActivityItem {
    enum class Kind { TEXT, URL, IMAGE };
    Kind kind = Kind::TEXT;
    std::string text;                 // the text, or the URL
    gale::RefPtr<gale::Image> image;  // the loaded picture of an IMAGE item
};

class WeixinSessionActivity {
public:
    static constexpr int kThumbnailWidth = 160;

    /// `services` is borrowed and outlives the activity.
    explicit WeixinSessionActivity(gale::bridge::DeviceServices& services) : _services(services) {}

    /// The share category.
    static int activityCategory() { return 1; }
    std::string activityType() const { return "WeixinSessionActivity"; }
    /// The localised text for "微信好友" (none is kept here: empty).
    std::string activityTitle() const { return {}; }
    /// The package image's name for a system version.
    static std::string activityImage(const std::string& systemVersion);

    /// Offered when the messaging application is installed and accepts requests and an item is an
    /// image or a URL.
    bool canPerformWithActivityItems(const std::vector<ActivityItem>& items) const;
    /// Keeps the last item of each kind.
    void prepareWithActivityItems(const std::vector<ActivityItem>& items);
    /// Sends the message (scene 0) and answers that the activity finished with success, whatever the
    /// send did.
    bool performActivity();

    /// The thumbnail's size for a picture: 160 wide, as high as the aspect ratio makes it.
    static void thumbnailSize(int width, int height, int& outWidth, int& outHeight);
    /// The picture scaled into the thumbnail's size (RGBA8, box filtered); null when it cannot be made.
    static gale::RefPtr<gale::Image> makeThumbnail(const gale::Image& image);

    const std::string& title() const { return _title; }
    const std::string& url() const { return _url; }
    gale::Image* image() const { return _image.get(); }
    /// The last message record written ("" before a send or when it could not be written).
    const std::string& lastRecord() const { return _lastRecord; }

private:
    gale::bridge::DeviceServices& _services;
    std::string _title;
    gale::RefPtr<gale::Image> _image;
    std::string _url; // kept but never sent
    std::string _lastRecord;
};
