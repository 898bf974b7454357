#pragma once
// Names the screens and level scenes share: the two saved keys, the object tags and the scene
// names. Tags are compared exactly, case-sensitive.
#include <cstdint>

namespace qv {

class KeyValueStore;

namespace keys {
inline constexpr const char* kScore = "SCORE";  // total score, only ever grows
inline constexpr const char* kCar = "car";      // vehicle number 1..6
}  // namespace keys

namespace tags {
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kAicar = "Aicar";
inline constexpr const char* kRoad = "road";
inline constexpr const char* kMainCameraRig = "MainCameraRig";
}  // namespace tags

namespace scenes {
inline constexpr const char* kMainMenu = "mainmenu";
inline constexpr const char* kGarage = "garage";
inline constexpr const char* kLevelSelection = "levelselection";
inline constexpr const char* kLoading = "loading";
}  // namespace scenes

inline constexpr int kFirstCar = 1;
inline constexpr int kLastCar = 6;

// Reads "SCORE" just before writing it back with `points` added. The sum stops at the largest
// 32-bit value instead of wrapping into a negative total. Returns the new total.
std::int32_t addToScore(KeyValueStore& store, std::int32_t points);

}  // namespace qv
