/* VideoModule - the plain C interface between the video player and the module that decodes video with
 * FFmpeg. The module is a shared library opened on the first video, so a program that shows none never
 * loads FFmpeg. Each video opens, reads and decodes on a thread of its own; the calls below never wait
 * on a read, so a slow or dead server never holds up the caller's frame. All calls come from one thread. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GALE_VIDEO_MODULE_VERSION 1

/* Sound comes out as interleaved signed 16-bit stereo at this rate. */
#define GALE_VIDEO_AUDIO_RATE 44100

enum GaleVideoStatus {
    GALE_VIDEO_OPENING = 0, /* still connecting or reading the header */
    GALE_VIDEO_READY = 1,   /* playing out: frames and sound come as they are decoded */
    GALE_VIDEO_ENDED = 2,   /* every frame and sample was decoded; the queues may still hold some */
    GALE_VIDEO_FAILED = 3   /* could not open, or the stream broke off (a server that closed mid-stream) */
};

typedef struct GaleVideoInfo {
    int width;
    int height;
    double duration; /* seconds; 0 when the container does not say */
    int hasAudio;
} GaleVideoInfo;

typedef struct GaleVideo GaleVideo;

typedef struct GaleVideoModule {
    int version;
    /* Starts opening `url` on the video's own thread: a file path, or with `network` non-zero an http or
     * https URL. `log` receives one line per failure, called on the video's thread. Null only when no
     * thread can be started. */
    GaleVideo* (*open)(const char* url, int network, void (*log)(const char* line));
    /* Stops the reads (a blocked read gives up at once), waits for the thread and frees everything. */
    void (*close)(GaleVideo* video);
    /* The status; with READY or ENDED, `info` (when not null) is filled. */
    int (*status)(GaleVideo* video, GaleVideoInfo* info);
    /* The latest decoded picture shown at or before `seconds`, dropping older ones: width x height x 4
     * bytes, RGBA, rows top first, valid until the next call into this video. Null when no newer picture
     * is due. `frameTime` receives its time. */
    const uint8_t* (*frame)(GaleVideo* video, double seconds, double* frameTime);
    /* True when a decoded picture waits that is due after `seconds` (the stream runs ahead of the clock). */
    int (*hasFrameAfter)(GaleVideo* video, double seconds);
    /* Pictures decoded and waiting. */
    int (*queuedFrames)(GaleVideo* video);
    /* Moves up to `maxFrames` stereo frames of decoded sound into `samples`; `startTime` receives the
     * time of the first. Answers the number of stereo frames moved (0 when none waits). */
    size_t (*audio)(GaleVideo* video, int16_t* samples, size_t maxFrames, double* startTime);
    /* Drops everything queued and restarts decoding at `seconds`; the first picture after it is the
     * one shown at `seconds`. */
    void (*seek)(GaleVideo* video, double seconds);
} GaleVideoModule;

/* The module's one exported symbol. */
const GaleVideoModule* gale_video_module(void);

#ifdef __cplusplus
}
#endif
