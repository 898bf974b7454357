#pragma once
// Screenshots of the displayed frame, as PNG files under <dataDir>/screenshots. Names are
// relative to that folder; an absolute name or one that climbs out with ".." is refused, and
// nothing below the folder is reached through a symbolic link: a link in the way (even a
// dangling one) makes the capture fail instead of writing wherever it points.
// Without a drawing renderer (headless) a capture writes a small flat picture in the active
// sky's horizon colour and succeeds, so the game's numbering of screenshot files behaves the
// same in headless runs; the log says that the picture is a placeholder.
#include <string>

namespace qv {

class Engine;

// Replace: a script's named capture takes the place of an earlier file of that name (written
// alongside, then renamed over it). New: the name must be free, and the file is created only
// if nothing at all is there at that moment (numbered captures never overwrite anything).
enum class ScreenshotFile { Replace, New };

std::string screenshotDirectory(const Engine& engine);
// Writes the last displayed frame; false with a reason on a bad name or a write error.
bool captureScreenshot(Engine& engine, const std::string& name, std::string& error,
                       ScreenshotFile how = ScreenshotFile::Replace);
// Same, logging the reason.
bool captureScreenshot(Engine& engine, const std::string& name,
                       ScreenshotFile how = ScreenshotFile::Replace);
// Whether anything stands at <dataDir>/screenshots/<name>: a file, a folder, a link (even one
// that leads nowhere). False for a refused name.
bool screenshotExists(const Engine& engine, const std::string& name);

}  // namespace qv
