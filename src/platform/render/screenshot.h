#pragma once
// Screenshots of the displayed frame, as PNG files under <dataDir>/screenshots. Names are
// relative to that folder; an absolute name or one that climbs out with ".." is refused.
// Without a drawing renderer (headless) a capture writes a small flat picture in the active
// sky's horizon colour and succeeds, so the game's numbering of screenshot files behaves the
// same in headless runs; the log says that the picture is a placeholder.
#include <string>

namespace qv {

class Engine;

std::string screenshotDirectory(const Engine& engine);
// Writes the last displayed frame; false with a reason on a bad name or a write error.
bool captureScreenshot(Engine& engine, const std::string& name, std::string& error);
// Same, logging the reason.
bool captureScreenshot(Engine& engine, const std::string& name);
// Whether <dataDir>/screenshots/<name> exists (false for a refused name).
bool screenshotExists(const Engine& engine, const std::string& name);

}  // namespace qv
