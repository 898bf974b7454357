#pragma once
// Settings fixed in the build: identifiers of the ad services, the web addresses the game opens
// and the titles it promotes. None of them is a secret; they are public on every device.
#include <array>
#include <string_view>

namespace qv::build_settings {

inline constexpr std::string_view kGameTitle = "Quorvane";

// Video-ad service: the game identifier handed to initialisation, and whether ads run in the
// service's test mode (desktop builds always do).
inline constexpr std::string_view kVideoAdGameId = "3519842";
inline constexpr bool kVideoAdTestMode = true;
inline constexpr std::string_view kRewardedPlacement = "rewardedVideo";

// Display-ad service application identifier.
inline constexpr std::string_view kDisplayAdAppId = "qv-display-0001";

// Web pages (http or https only).
inline constexpr std::string_view kStoreUrl =
    "https://play.google.com/store/apps/details?id=games.quorvane.stunt";
inline constexpr std::string_view kMakerStoreUrl =
    "https://play.google.com/store/apps/dev?id=quorvane.games";
inline constexpr std::string_view kPrivacyUrl = "https://quorvane.games/privacy.html";

// The maker's other titles promoted in the game, by store address.
inline constexpr std::array<std::string_view, 4> kPromotedTitles{
    "https://play.google.com/store/apps/details?id=games.quorvane.offroad",
    "https://play.google.com/store/apps/details?id=games.quorvane.bikes",
    "https://play.google.com/store/apps/details?id=games.quorvane.trucks",
    "https://play.google.com/store/apps/details?id=games.quorvane.parking"};

// The source label the promotions hand to the store as their referrer ("utm_source=<label>").
inline constexpr std::string_view kPromoSourceLabel = "quorvane_exit_panel";

}  // namespace qv::build_settings
