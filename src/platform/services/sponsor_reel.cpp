/*
 * Stands in for a rewarded video with a timed cover screen. A successful show builds the screen,
 * keeps the callback and attaches a driver component; each driver update advances the clock, and
 * either the driver or the skip button ends the showing through finish. The reel_ reference marks
 * a showing in progress: isReady refuses while it is set, and finish does nothing without it.
 * initialize has to come first, since show answers Failed until the load time has passed.
 */
#include "platform/services/sponsor_reel.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace qv {

namespace {

RectTransform* placeRect(GameObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size,
                         glm::vec2 offset = {0, 0}) {
    auto* r = o.addComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->sizeDelta = size;
    r->anchoredPosition = offset;
    return r;
}

Text* addText(GameObject& o, const std::string& s, float size, Color color) {
    auto* t = o.addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = color;
    return t;
}

// Drives one showing of the reel: its clock, countdown and skip button.
class SponsorReel : public Behaviour {
public:
    SponsorReelVideoAdClient* client = nullptr;
    SponsorReelVideoAdClient::Config config;
    Ref<Text> countdown;
    Ref<GameObject> skip;
    double elapsed = 0;

    void update() override {
        elapsed += engine().unscaledDeltaTime();
        const double left = config.reelSeconds - elapsed;
        // Rounded up, so 4.2 seconds left reads 5 and the count reaches 0 only when the time is
        // up; the clamp stops a late frame from showing a negative number.
        if (Text* t = countdown.get())
            t->setText(
                fmt::format("REWARD IN {}", static_cast<int>(std::ceil(std::max(0.0, left)))));
        if (elapsed >= config.skipAfter) {
            // Update passes here every frame after the delay, so the button is switched on only
            // while it is still inactive.
            if (GameObject* s = skip.get(); s && !s->activeSelf()) s->setActive(true);
            // Returning here keeps a long frame that passes both skipAfter and reelSeconds from
            // going on to report Finished.
            if (config.scripted == VideoAdResult::Skipped)
                return client->finish(VideoAdResult::Skipped);
        }
        if (left <= 0) client->finish(VideoAdResult::Finished);
    }
};

}  // namespace

SponsorReelVideoAdClient::SponsorReelVideoAdClient(Engine& engine, Config config)
    : engine_(engine), config_(config) {}

SponsorReelVideoAdClient::~SponsorReelVideoAdClient() = default;

void SponsorReelVideoAdClient::initialize(const std::string& gameId, bool testMode) {
    if (initialized_) return;  // every level start initialises again; the first one counts
    initialized_ = true;
    // Started at 3.0 with a load of 1.0, the placement becomes ready at 4.0.
    readyAt_ = engine_.realtimeSinceStartup() + config_.loadSeconds;
    log::infof("video ads: sponsor reels for game {}{}", gameId, testMode ? " (test mode)" : "");
}

bool SponsorReelVideoAdClient::isReady(const std::string& placement) const {
    return initialized_ && placement == kPlacement && !reel_ &&
           engine_.realtimeSinceStartup() >= readyAt_;
}

void SponsorReelVideoAdClient::show(const std::string& placement, ResultCallback onResult) {
    // A refusal answers at once, before pending_ is touched, so asking again during a reel leaves
    // the running reel's callback in place.
    if (!isReady(placement) || config_.scripted == VideoAdResult::Failed) {
        if (onResult) onResult(VideoAdResult::Failed);
        return;
    }
    pending_ = std::move(onResult);
    GameObject* root = engine_.createObject("SponsorReel");
    engine_.keepAcrossLoads(root);
    root->addComponent<Canvas>()->sortOrder = 1000;  // over every screen
    GameObject* cover = engine_.createObject("Cover", root);
    placeRect(*cover, {0, 0}, {1, 1}, {0, 0});
    cover->addComponent<Image>()->color = Color(0.02f, 0.03f, 0.06f, 1);
    GameObject* title = engine_.createObject("Title", cover);
    placeRect(*title, {0.5f, 0.4f}, {0.5f, 0.4f}, {1000, 120});
    addText(*title, "QUORVANE STUNT SERIES\nBROUGHT TO YOU BY THE QUORVANE GARAGE", 40,
            Color(0.96f, 0.95f, 0.91f, 1));
    GameObject* count = engine_.createObject("Countdown", cover);
    placeRect(*count, {0.5f, 0.6f}, {0.5f, 0.6f}, {600, 60});
    Text* countText = addText(*count, "", 30, Color(0.95f, 0.66f, 0.23f, 1));
    GameObject* skip = engine_.createObject("Skip", cover);
    placeRect(*skip, {1, 1}, {1, 1}, {220, 70}, {-150, -70});
    skip->addComponent<Image>()->color = Color(0.23f, 0.29f, 0.39f, 1);
    auto* skipButton = skip->addComponent<Button>();
    GameObject* skipLabel = engine_.createObject("Label", skip);
    placeRect(*skipLabel, {0, 0}, {1, 1}, {0, 0});
    addText(*skipLabel, "SKIP", 30, Color(0.96f, 0.95f, 0.91f, 1));
    skip->setActive(false);
    // The listener and the driver both hold a plain pointer to this client, so it must outlive the
    // reel.
    skipButton->addListener([this] { finish(VideoAdResult::Skipped); });

    auto* driver = root->addComponent<SponsorReel>();
    driver->client = this;
    driver->config = config_;
    driver->countdown = countText;
    driver->skip = skip;
    // Set once the screen is complete; from here finish accepts a result.
    reel_ = root;
}

void SponsorReelVideoAdClient::finish(VideoAdResult result) {
    // The skip button and the clock can both end a reel; whichever comes second finds no reel, so
    // the callback runs at most once per showing.
    if (!reel_) return;
    engine_.destroy(reel_.get());
    reel_.reset();
    readyAt_ = engine_.realtimeSinceStartup() + config_.loadSeconds;  // the next reel loads
    // Handed over last: the callback may ask for the next video straight away.
    ResultCallback cb = std::move(pending_);
    // A moved-from function has an unspecified value, so it is emptied explicitly, and before the
    // call, because a nested show may store a new callback here.
    pending_ = nullptr;
    if (cb) cb(result);
}

}  // namespace qv
