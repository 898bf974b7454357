/*
 * Turns play milestones into analytics events. The public event methods go through custom() for a
 * bare event name or through named() for an event with an optional integer parameter. Those
 * helpers look up the AnalyticsClient on each call and drop the event when the engine has none, so
 * game code needs no check of its own.
 */
#include "game_data/game_analytics.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/analytics_client.h"

namespace qv {

Ref<GameAnalytics> GameAnalytics::instance;

void GameAnalytics::describe(ClassInfo<GameAnalytics>& c) {
    // Only the operations without arguments can be bound to a button.
    c.method("PlayGameEvent", &GameAnalytics::PlayGameEvent)
        .method("TutorialStartEvent", &GameAnalytics::TutorialStartEvent)
        .method("TutorialSkipEvent", &GameAnalytics::TutorialSkipEvent)
        .method("TutorialCompleteEvent", &GameAnalytics::TutorialCompleteEvent);
}

void GameAnalytics::awake() {
    if (!instance) {
        instance = this;
        engine().keepAcrossLoads(&gameObject());
        // Without this return the first copy would fall through and destroy itself.
        return;
    }
    // A second copy (its scene loaded again): gone within this call, so it never starts.
    engine().destroyImmediate(&gameObject());
}

void GameAnalytics::start() {
    custom("VC_8");
}

void GameAnalytics::custom(const std::string& name) {
    if (auto* client = engine().service<AnalyticsClient>()) client->customEvent(name);
}

// Sends one integer under the key param: LevelStartEvent(3) becomes "level_start" with
// "level_index" 3.
void GameAnalytics::named(const std::string& name, const char* param, int value) {
    if (auto* client = engine().service<AnalyticsClient>())
        client->namedEvent(name, std::make_pair(std::string(param), value));
}

void GameAnalytics::named(const std::string& name) {
    // nullopt stands for an event that carries no parameter.
    if (auto* client = engine().service<AnalyticsClient>()) client->namedEvent(name, std::nullopt);
}

void GameAnalytics::PlayGameEvent() {
    custom("Play");
}
void GameAnalytics::SelectedItemEvent(const std::string& _name) {
    // The caller's text becomes the event name unchanged, so renaming an item changes the event it
    // reports under.
    custom(_name);
}
void GameAnalytics::ModeSelectionEvent(const std::string& _modeName) {
    // As with items, the mode name itself is the event name.
    custom(_modeName);
}
void GameAnalytics::LevelStartEvent(int n) {
    named("level_start", "level_index", n);
}
void GameAnalytics::LevelCompleteEvent(int n) {
    named("level_complete", "level_index", n);
}
void GameAnalytics::LevelFailedEvent(int n) {
    named("level_fail", "level_index", n);
}
void GameAnalytics::TutorialStartEvent() {
    named("tutorial_start");
}
void GameAnalytics::TutorialSkipEvent() {
    named("tutorial_skip");
}
void GameAnalytics::TutorialCompleteEvent() {
    named("tutorial_complete");
}
void GameAnalytics::TutorialStepsEvent(int n) {
    named("tutorial_step", "step_index", n);
}

}  // namespace qv
