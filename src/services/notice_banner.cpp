/*
 * Polls the notice service every frame and compares its serial with the last one seen. A change
 * fills in the text, opens the panel and restarts the timer. shownAt_ doubles as state: below
 * zero, no timer is running.
 */
#include "services/notice_banner.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/services/notices.h"

namespace qv {

void NoticeBanner::describe(ClassInfo<NoticeBanner>& c) {
    c.field("panel", &NoticeBanner::panel)
        .field("message", &NoticeBanner::message)
        .field("seconds", &NoticeBanner::seconds);
}

void NoticeBanner::start() {
    // What was said on an earlier screen is not news on this one.
    if (const Notices* n = engine().service<Notices>()) seen_ = n->serial();
    if (panel) panel->setActive(false);
}

void NoticeBanner::update() {
    const Notices* n = engine().service<Notices>();
    if (!n || !panel) return;
    const double now = engine().realtimeSinceStartup();
    if (n->serial() != seen_) {
        seen_ = n->serial();
        if (message) message->text = n->latest();
        panel->setActive(true);
        // A newer notice gets its full time: shown at 10 s and replaced at 14 s, with 6 seconds
        // set, the panel closes at 20 s.
        shownAt_ = now;
    } else if (shownAt_ >= 0 && now - shownAt_ >= seconds) {
        panel->setActive(false);
        shownAt_ = -1;
    }
}

}  // namespace qv
