/*
 * Turns the last drawn frame, or a flat placeholder, into a PNG below the screenshots folder. A
 * capture checks the name, fetches the pixels, walks to the target folder one descriptor at a time
 * and only then creates the file relative to that folder. Failures travel upward as false plus a
 * reason in error, and descriptors held in Fd are closed on each way out.
 */
#include "platform/render/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"

namespace fs = std::filesystem;

namespace qv {

namespace {
// Judges the text alone, without touching the disk: "race/1.png" passes, while "/tmp/a.png" and
// "a/../b.png" do not, even though the latter would end up inside.
bool safeName(const std::string& name) {
    if (name.empty()) return false;
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// A file descriptor that closes itself.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::string lastError() {
    return std::strerror(errno);
}

// Opens the folder that holds `name` below the screenshots folder, making missing folders on
// the way; every step below the screenshots folder refuses to follow a link.
int openParent(const fs::path& base, const fs::path& name, std::string& error) {
    // The result in ec is not examined, since a folder that could not be made shows up as a failed
    // open just below.
    std::error_code ec;
    fs::create_directories(base, ec);
    int dir = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = "cannot open the folder '" + base.string() + "': " + lastError();
        return -1;
    }
    for (const auto& part : name.parent_path()) {
        if (part.empty() || part == ".") continue;
        // EEXIST is the normal case of a folder made earlier; if something other than a folder has
        // that name, the openat below fails on it.
        if (mkdirat(dir, part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot make the folder '" + part.string() + "': " + lastError();
            close(dir);
            return -1;
        }
        // Opened relative to the previous descriptor rather than by full path, so the walk
        // continues from the folder really opened, even if a path above it is renamed meanwhile.
        const int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        if (next < 0) {
            error = "'" + part.string() + "' is not a folder: " + lastError();
            return -1;
        }
        dir = next;
    }
    // The caller owns this descriptor and must close it.
    return dir;
}

struct PngOut {
    int fd;
    bool ok = true;
};

// The encoder's callback returns nothing, so a failed write is remembered in ok, where writeNewPng
// finds it after encoding.
void writePngBytes(void* context, void* data, int size) {
    auto* out = static_cast<PngOut*>(context);
    const char* p = static_cast<const char*>(data);
    while (out->ok && size > 0) {
        const ssize_t n = write(out->fd, p, std::size_t(size));
        // A signal interrupted the call before any byte was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out->ok = false;
            break;
        }
        // A write may take only part of the data: if 4096 of 10000 bytes went out, the loop goes
        // on with the remaining 5904.
        p += n;
        size -= int(n);
    }
}

// Creates `leaf` in `dir` only where nothing stands (O_EXCL does not follow a link either) and
// writes the picture into it; a failed write removes the new file.
bool writeNewPng(int dir, const std::string& leaf, const FrameImage& img, std::string& error) {
    Fd file(openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0) {
        error = "cannot create '" + leaf + "': " + lastError();
        return false;
    }
    PngOut out{file.fd};
    // The last argument is the length of a row in bytes: 640 for a picture 160 pixels wide.
    const bool encoded = stbi_write_png_to_func(writePngBytes, &out, img.width, img.height, 4,
                                                img.rgba.data(), img.width * 4) != 0;
    if (!encoded || !out.ok) {
        // While out.ok is still true the encoder itself gave up; otherwise a write failed and
        // errno supplies the reason.
        error = "cannot write '" + leaf + "': " + (out.ok ? "PNG encoding failed" : lastError());
        unlinkat(dir, leaf.c_str(), 0);
        return false;
    }
    return true;
}

bool writePng(const fs::path& base, const std::string& name, const FrameImage& img,
              ScreenshotFile how, std::string& error) {
    Fd dir(openParent(base, fs::path(name), error));
    if (dir.fd < 0) return false;
    const std::string leaf = fs::path(name).filename().string();
    if (how == ScreenshotFile::New) return writeNewPng(dir.fd, leaf, img, error);
    // Written beside the old file and renamed over it: the name is replaced, never followed.
    const std::string temp = "." + leaf + ".partial-" + std::to_string(getpid());
    // A leftover with the same process id would make the exclusive create fail. Usually there is
    // nothing to remove, so the result is ignored.
    unlinkat(dir.fd, temp.c_str(), 0);
    if (!writeNewPng(dir.fd, temp, img, error)) return false;
    // Both names are in the same folder, so the rename swaps the file in one step; if it fails,
    // the earlier picture is still there.
    if (renameat(dir.fd, temp.c_str(), dir.fd, leaf.c_str()) != 0) {
        error = "cannot replace '" + leaf + "': " + lastError();
        unlinkat(dir.fd, temp.c_str(), 0);
        return false;
    }
    return true;
}

FrameImage flatPicture(glm::vec4 color) {
    FrameImage img;
    img.width = 160;
    img.height = 90;
    img.rgba.resize(std::size_t(img.width) * img.height * 4);
    // Every fourth byte is alpha and is forced to 255. Colours are clamped before the cast, which
    // cuts off the fraction: 0.5 becomes 127.
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = std::uint8_t(glm::clamp(i % 4 == 3 ? 1.0f : color[i % 4], 0.0f, 1.0f) * 255);
    return img;
}
}  // namespace

std::string screenshotDirectory(const Engine& engine) {
    const std::string base = engine.dataDir().empty() ? "." : engine.dataDir();
    return base + "/screenshots";
}

bool captureScreenshot(Engine& engine, const std::string& name, std::string& error,
                       ScreenshotFile how) {
    if (!safeName(name)) {
        error = "screenshot name '" + name + "' must be a relative path inside the folder";
        return false;
    }
    FrameImage img;
    Renderer* r = engine.system<Renderer>();
    if (!r || !r->drawsPixels()) {
        img = flatPicture(RenderSettings::activeSky().horizonColor);
        log::infof("screenshot '{}': no renderer draws in this run; wrote a flat placeholder",
                   name);
    } else if (!r->readFrame(img)) {
        error = "no frame has been drawn yet";
        return false;
    }
    return writePng(screenshotDirectory(engine), name, img, how, error);
}

bool captureScreenshot(Engine& engine, const std::string& name, ScreenshotFile how) {
    std::string error;
    if (captureScreenshot(engine, name, error, how)) return true;
    log::errorf("screenshot: {}", error);
    return false;
}

bool screenshotExists(const Engine& engine, const std::string& name) {
    if (!safeName(name)) return false;
    std::error_code ec;
    // Examines a link itself rather than its target, and with ec a failure comes back as a file
    // type instead of an exception.
    const auto st = fs::symlink_status(fs::path(screenshotDirectory(engine)) / name, ec);
    // A name we cannot look at (a folder on the way we may not enter) is not free either.
    return st.type() != fs::file_type::not_found;
}

}  // namespace qv
