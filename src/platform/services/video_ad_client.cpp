/*
 * Desktop and test sides of the video ads: outcomes reach the game through the callback given to
 * show(), at once on the desktop and on complete() in the recording client.
 */
#include "platform/services/video_ad_client.h"

#include "platform/core/log.h"

namespace qv {

bool RecordingVideoAdClient::complete(VideoAdResult r) {
    // The callback leaves the queue before it runs, so it may itself call show() or complete().
    if (pending_.empty()) return false;
    ResultCallback cb = std::move(pending_.front());
    pending_.erase(pending_.begin());
    if (cb) cb(r);
    return true;
}

void DesktopVideoAdClient::initialize(const std::string& gameId, bool testMode) {
    // Every level start initialises again; the desktop has nothing to set up twice.
    gameId_ = gameId;
    testMode_ = testMode;
    initialized_ = true;
}

void DesktopVideoAdClient::show(const std::string& /*placement*/, ResultCallback onResult) {
    // Showing before initialize() reports Failed.
    const VideoAdResult r = initialized_ ? outcome_ : VideoAdResult::Failed;
    if (onResult) onResult(r);
}

bool parseVideoAdResult(const std::string& text, VideoAdResult& out) {
    // The match is exact; `out` keeps its value on false.
    if (text == "finished")
        out = VideoAdResult::Finished;
    else if (text == "skipped")
        out = VideoAdResult::Skipped;
    else if (text == "failed")
        out = VideoAdResult::Failed;
    else
        return false;
    return true;
}

}  // namespace qv
